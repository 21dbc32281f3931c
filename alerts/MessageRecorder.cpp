/*
 * Takes in alerts from several threads, stamps them with the local time, keeps them in the
 * history, logs them and notifies two watcher windows. Record takes logLock_ before historyLock_;
 * code needing both must keep that order, or two threads could block each other. Notices are
 * posted under the history lock but sent later by SendToWatcher on the user-interface thread. For
 * the unseen watcher, unseenPosted_ holds back further posts until Unseen is called.
 */
#include "alerts/MessageRecorder.h"

#include "win/UiThread.h"

MessageRecorder messageRecorder;

namespace {

MessageTime LocalTimeNow() {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    MessageTime time;
    time.year = now.wYear;
    time.month = now.wMonth;
    time.day = now.wDay;
    time.hour = now.wHour;
    time.minute = now.wMinute;
    time.second = now.wSecond;
    return time;
}

}  // namespace

// Waits for a Record in progress, so the old log is not destroyed while a line is being appended
// to it.
void MessageRecorder::SetLog(std::unique_ptr<MessageLogFile> log) {
    win::ScopedLock hold(&logLock_);
    log_ = std::move(log);
}

std::uint64_t MessageRecorder::Record(const std::string &alert) {
    if (alert.empty()) return 0;
    // The log lock is taken first and held across both steps, so lines reach
    // the log in the order of their ids even with several recording threads.
    win::ScopedLock logHold(&logLock_);
    std::uint64_t id = 0;
    std::string line;
    {
        win::ScopedLock hold(&historyLock_);
        // The time is read under the lock, so stamps are taken in id order. The id and the line
        // are copied out before the lock goes, because another thread could then remove the record
        // behind the reference.
        const MessageRecord &record = history_.Add(LocalTimeNow(), alert);
        id = record.id;
        line = MessageLine(record);
        // Posted for each record, without the merging that the unseen watcher gets.
        if (watcher_ != nullptr) win::PostToUserInterfaceThread(TellWatcher, this);
        TellUnseenWatcher();
    }
    if (log_) log_->Append(line);
    return id;
}

void MessageRecorder::MarkSeen(std::uint64_t id) {
    win::ScopedLock hold(&historyLock_);
    if (history_.MarkSeen(id)) TellUnseenWatcher();
}

std::size_t MessageRecorder::UnseenCount() const {
    win::ScopedLock hold(&historyLock_);
    return history_.UnseenCount();
}

std::vector<MessageRecord> MessageRecorder::Take(std::uint64_t after, bool markSeen) {
    win::ScopedLock hold(&historyLock_);
    // Marks every kept record, not just those after `after`. With nothing unseen, no notice is
    // posted. The copies returned below already carry the seen mark.
    if (markSeen && history_.UnseenCount() > 0) {
        history_.MarkAllSeen();
        TellUnseenWatcher();
    }
    return history_.NewestFirst(after);
}

void MessageRecorder::Clear() {
    win::ScopedLock hold(&historyLock_);
    history_.Clear();
    TellUnseenWatcher();
}

UnseenSummary MessageRecorder::Unseen() {
    win::ScopedLock hold(&historyLock_);
    // Lowered under the same lock as the reading, so a change after this summary posts a new
    // notice. Without it the watcher would hear nothing more.
    unseenPosted_ = false;
    return history_.Unseen();
}

void MessageRecorder::SetUnseenWatcher(HWND window, UINT message) {
    win::ScopedLock hold(&historyLock_);
    unseenWatcher_ = window;
    unseenMessage_ = message;
    // An earlier notice must not hold back the one for the new window, which is told at once so
    // that it can read the present state.
    unseenPosted_ = false;
    TellUnseenWatcher();
}

void MessageRecorder::TellUnseenWatcher() {
    historyLock_.AssertHeld();
    if (unseenWatcher_ == nullptr || unseenPosted_) return;
    // Keeps the result of the post: if that is false, the flag stays down and the next change
    // tries again.
    unseenPosted_ = win::PostToUserInterfaceThread(TellUnseen, this);
}

// The watchers are windows of the user-interface thread: the message is sent
// there, out of the lock, to a window that may have left meanwhile.
void MessageRecorder::SendToWatcher(HWND MessageRecorder::*window, UINT MessageRecorder::*message) {
    // Window and message are copied under one hold, so a watcher being replaced cannot mix the
    // two. SendMessageA waits for the window's procedure, and holding the lock that long would
    // stall recording threads.
    HWND to = nullptr;
    UINT sent = 0;
    {
        win::ScopedLock hold(&historyLock_);
        to = this->*window;
        sent = this->*message;
    }
    if (to != nullptr) SendMessageA(to, sent, 0, 0);
}

// `recorder` is the `this` given when posting, so the object must outlive notices still on their
// way.
void MessageRecorder::TellWatcher(void *recorder) {
    static_cast<MessageRecorder *>(recorder)->SendToWatcher(&MessageRecorder::watcher_,
                                                            &MessageRecorder::watcherMessage_);
}

void MessageRecorder::TellUnseen(void *recorder) {
    static_cast<MessageRecorder *>(recorder)->SendToWatcher(&MessageRecorder::unseenWatcher_,
                                                            &MessageRecorder::unseenMessage_);
}

void MessageRecorder::ClearUpTo(std::uint64_t id) {
    win::ScopedLock hold(&historyLock_);
    history_.ClearUpTo(id);
    TellUnseenWatcher();
}

// Unlike SetUnseenWatcher, this posts nothing itself: the window hears of records added from now
// on.
void MessageRecorder::SetWatcher(HWND window, UINT message) {
    win::ScopedLock hold(&historyLock_);
    watcher_ = window;
    watcherMessage_ = message;
}
