// The alert side's one object: the queue of alert texts that wait for the
// popup, the dispatch of the engine's pipe messages into it, and the pipe
// listener that feeds the dispatch.
//
// Lock order: the listener's dispatch lock, then alertQueueLock. The dispatch
// holds alertQueueLock for its whole run, the mail-program question and
// operations included, so the display loop stands still meanwhile; the
// display loop takes only alertQueueLock (and inside it the notices' lock),
// and never while it waits for the popup.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "core/LockRanks.h"
#include "win/Handles.h"
#include "win/Locks.h"

class CPipeListener;

// What the dispatch needs from the rest of the program.
class AlertDispatchHost {
public:
    virtual ~AlertDispatchHost() = default;
    virtual std::string ProductName() = 0;
    // A message box with no owner that closes itself after timeoutMs and then
    // answers timeoutResult.
    virtual int AskTimed(const std::string &text, const std::string &caption, UINT style, DWORD timeoutMs,
                         int timeoutResult) = 0;
    virtual void CloseOutlook() = 0;
    virtual void StartOutlook() = 0;
    // Runs OutlookWarningThread with the text on a thread of its own, which
    // then owns it. False when no thread could be made.
    virtual bool StartWarning(std::unique_ptr<std::string> text) = 0;
    // Keeps a queued text in the message history; its record's id, 0 for none.
    virtual std::uint64_t RecordMessage(const std::string &text) = 0;
};

// A queued text and the history's record of it.
struct QueuedAlert {
    std::string text;
    std::uint64_t recordId = 0;
    bool own = false;         // the program's own text, which has no level: shown whole
    bool notice = false;      // the program's own start-up notice
    std::uint64_t order = 0;  // when it was queued, among alerts and notices
    // The last alert received when this one was taken: taken with it, under
    // one hold of the queue's lock, so the two agree.
    std::string lastAlert;
};

class CAlertChannel {
public:
    explicit CAlertChannel(AlertDispatchHost &host);
    ~CAlertChannel();
    CAlertChannel(const CAlertChannel &) = delete;
    CAlertChannel &operator=(const CAlertChannel &) = delete;

    // Makes the pipe listener, with DispatchPipeMessage as its callback. Once.
    bool Init();
    // Starts the listener's first connection; where that fails, a worker
    // thread tries again until it succeeds or the program ends. Returns at
    // once.
    void StartListening();

    // The oldest queued text, taken out of the queue; empty when there is none.
    std::string PopAlert();
    // The same with its record and the last alert received, in one hold of
    // the queue's lock (the display loop takes it once per alert).
    QueuedAlert TakeAlert();
    // The last alert received (not a command's status text).
    std::string GetLastAlert();
    // Signalled while the queue holds a text.
    HANDLE AlertQueuedEvent() const { return alertQueued_.Get(); }
    // Signalled while a notice waits.
    HANDLE NoticeQueuedEvent() const { return noticeQueued_.Get(); }
    // Asks the display loop to look again at once at the popups it holds
    // back while the user must not be disturbed. Any thread; the loop also
    // looks by itself while it holds any (alerts/AlertDisplay.h).
    void LookAtHeldAlerts() { SetEvent(lookAtHeld_.Get()); }
    // Signalled once after each ask; the display loop's wait resets it.
    HANDLE LookAtHeldEvent() const { return lookAtHeld_.Get(); }

    // Queues a popup of the program's own (the start-up notice): not an
    // engine's message, so neither recorded nor the last alert. It takes its
    // turn among the alerts in the order of arrival. Any thread: it does not
    // take alertQueueLock, which the dispatch holds across boxes and COM, so
    // the user-interface thread can call it.
    void QueueNotice(const std::string &text);

    // One message of the pipe: length bytes, followed by a byte 0. Always 1.
    int Dispatch(char *data, std::uint32_t length);
    // The "446" warning's box was closed: the next "446" shows one again.
    void WarningClosed() { outlookWarningClosed = true; }

private:
    // alertQueueLock held; own: a text of the program's own (see QueuedAlert).
    void Append(const std::string &text, bool own);
    std::uint64_t NextOrder() { return ++lastOrder_; }

    AlertDispatchHost &host_;
    win::CriticalSectionLock alertQueueLock{lockrank::kAlertQueue, "alertQueueLock"};
    std::deque<QueuedAlert> alertQueue;
    win::CriticalSectionLock noticeLock_{lockrank::kNotices, "noticeLock"};
    std::deque<QueuedAlert> notices_;  // noticeLock_
    win::ScopedHandle noticeQueued_;
    std::atomic<std::uint64_t> lastOrder_{0};
    std::string lastReceivedAlert;
    // False while a "446" warning is open or about to open.
    std::atomic<bool> outlookWarningClosed{true};
    win::ScopedHandle alertQueued_;
    win::ScopedHandle lookAtHeld_;
    CPipeListener *listener_ = nullptr;  // never destroyed: its threads keep pointers to it
};

// The listener's callback: the dispatch of productState.alertChannel.
int DispatchPipeMessage(char *data, std::uint32_t length);

// The body of a "446" warning's thread: shows the text (a std::string of new,
// which it frees) in a box with no owner until the user closes it.
DWORD WINAPI OutlookWarningThread(LPVOID text);
