// The process-wide keeper of the message history: the dispatch records every
// message it queues, the display loop marks what its popup showed, the tray
// menu reads how many are new and the history window lists and clears them.
// Each record is also appended to the per-user log.
//
// Thread rules: every member may be called from any thread. The history's
// lock is never held while the log is written, so a slow disk holds up no
// window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "alerts/MessageHistory.h"
#include "alerts/MessageLog.h"
#include "core/LockRanks.h"
#include "win/Locks.h"

class MessageRecorder {
public:
    MessageRecorder() = default;
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    // Where records are logged from now on; none until this is called.
    void SetLog(std::unique_ptr<MessageLogFile> log);

    // Records an alert arriving now. Returns its id, or 0 for an empty text,
    // which shows nothing and is not kept.
    std::uint64_t Record(const std::string &alert);
    // The popup has shown it (or the user otherwise saw it).
    void MarkSeen(std::uint64_t id);
    std::size_t UnseenCount() const;
    // What is unseen now. Reading it lets the unseen watcher be told of the
    // next change.
    UnseenSummary Unseen();

    // The records after the one with that id, newest first; they count as
    // seen from now on when `markSeen` is true (the window shows them).
    std::vector<MessageRecord> Take(std::uint64_t after, bool markSeen);
    void Clear();
    // Clears what a window showed: the records up to that id, not the ones
    // that arrived after it.
    void ClearUpTo(std::uint64_t id);

    // The window told of every new record; a null window tells no one. The
    // message reaches it on the user-interface thread, handed over there
    // (win/UiThread.h), so a worker thread never waits for a window.
    void SetWatcher(HWND window, UINT message);

    // The window told, the same way, when what is unseen may have changed (a
    // record came, was seen or cleared). A burst tells it once until Unseen
    // is read.
    void SetUnseenWatcher(HWND window, UINT message);

private:
    // historyLock_ held.
    void TellUnseenWatcher();
    // On the user-interface thread: send the watcher's message.
    static void TellWatcher(void *recorder);
    static void TellUnseen(void *recorder);
    void SendToWatcher(HWND MessageRecorder::*window, UINT MessageRecorder::*message);

    // guards history_ and the watchers
    mutable win::CriticalSectionLock historyLock_{lockrank::kMessageHistory, "historyLock"};
    MessageHistory history_;
    HWND watcher_ = nullptr;
    UINT watcherMessage_ = 0;
    HWND unseenWatcher_ = nullptr;
    UINT unseenMessage_ = 0;
    bool unseenPosted_ = false;  // a message is on its way and Unseen not yet read

    // guards log_ and keeps the lines in order
    win::CriticalSectionLock logLock_{lockrank::kMessageLog, "logLock"};
    std::unique_ptr<MessageLogFile> log_;
};

extern MessageRecorder messageRecorder;
