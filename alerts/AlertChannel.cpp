#include "alerts/AlertChannel.h"

#include <utility>

#include "alerts/PipeListener.h"
#include "alerts/PipeMessage.h"
#include "core/ProductState.h"
#include "win/MessageBoxes.h"
#include "win/Shutdown.h"

CAlertChannel::CAlertChannel(AlertDispatchHost &host)
    : host_(host),
      noticeQueued_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      alertQueued_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      lookAtHeld_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

CAlertChannel::~CAlertChannel() = default;

bool CAlertChannel::Init() {
    if (listener_ == nullptr) listener_ = new CPipeListener(DispatchPipeMessage);
    return true;
}

namespace {

DWORD WINAPI StartListener(LPVOID listener) {
    static_cast<CPipeListener *>(listener)->KeepStarting();
    return 0;
}

}  // namespace

void CAlertChannel::StartListening() {
    if (listener_ == nullptr) return;
    // The first try from here: it only starts the first connection's thread,
    // and a thread that lived only for it would cost memory for nothing. The
    // tries after a failure pause between them, which start-up must not wait
    // for: a worker of their own makes them.
    if (listener_->Start()) return;
    win::StartWorkerThread(StartListener, listener_);
}

std::string CAlertChannel::PopAlert() { return TakeAlert().text; }

QueuedAlert CAlertChannel::TakeAlert() {
    win::ScopedLock hold(&alertQueueLock);
    win::ScopedLock holdNotices(&noticeLock_);
    QueuedAlert alert;
    // The one that came first, whichever queue holds it.
    const bool notice =
        !notices_.empty() && (alertQueue.empty() || notices_.front().order < alertQueue.front().order);
    std::deque<QueuedAlert> &from = notice ? notices_ : alertQueue;
    if (!from.empty()) {
        alert = std::move(from.front());
        from.pop_front();
    }
    if (alertQueue.empty()) ResetEvent(alertQueued_.Get());
    if (notices_.empty()) ResetEvent(noticeQueued_.Get());
    alert.lastAlert = lastReceivedAlert;
    return alert;
}

std::string CAlertChannel::GetLastAlert() {
    win::ScopedLock hold(&alertQueueLock);
    return lastReceivedAlert;
}

void CAlertChannel::Append(const std::string &text, bool own) {
    alertQueueLock.AssertHeld();
    // Recorded whether popups are on or off: the history is where the user
    // finds what no popup showed. An empty text shows nothing and is not kept.
    const std::uint64_t recordId = text.empty() ? 0 : host_.RecordMessage(text);
    alertQueue.push_back({text, recordId, own, false, NextOrder(), std::string()});
    SetEvent(alertQueued_.Get());
}

void CAlertChannel::QueueNotice(const std::string &text) {
    if (text.empty()) return;
    win::ScopedLock hold(&noticeLock_);
    notices_.push_back({text, 0, true, true, NextOrder(), std::string()});
    SetEvent(noticeQueued_.Get());
}

int CAlertChannel::Dispatch(char *data, std::uint32_t length) {
    if (length == 0) return 1;
    win::ScopedLock hold(&alertQueueLock);
    const PipeMessage message = ReadPipeMessage(data, length);
    switch (message.kind) {
        case PipeMessageKind::Empty:
            break;
        case PipeMessageKind::OutlookBackupStarting: {
            const std::string product = host_.ProductName();
            const int answer =
                host_.AskTimed(OutlookQuestionText(product), OutlookBackupCaption(product),
                               MB_OKCANCEL | MB_ICONINFORMATION, kOutlookQuestionTimeoutMs, IDYES);
            // Unanswered, the box answers IDYES: an absent user gets the backup.
            if (answer == IDOK || answer == IDYES) {
                Append(OutlookClosingText(product), true);
                host_.CloseOutlook();
            }
            break;
        }
        case PipeMessageKind::OutlookBackupDone:
            Append(OutlookRestartingText(host_.ProductName()), true);
            host_.StartOutlook();
            break;
        case PipeMessageKind::OutlookCloseFailed: {
            if (!outlookWarningClosed) break;
            // Claimed before the thread runs, so that a second "446" arriving
            // before it does cannot open a second box.
            outlookWarningClosed = false;
            if (!host_.StartWarning(std::make_unique<std::string>(OutlookWarningText(host_.ProductName()))))
                outlookWarningClosed = true;
            break;
        }
        case PipeMessageKind::Alert:
            Append(message.alertText, false);
            lastReceivedAlert = message.alertText;
            break;
    }
    return 1;
}

int DispatchPipeMessage(char *data, std::uint32_t length) {
    CAlertChannel *channel = productState.alertChannel;
    return channel != nullptr ? channel->Dispatch(data, length) : 1;
}

DWORD WINAPI OutlookWarningThread(LPVOID text) {
    // Everything the thread needs after the box is taken now: the box can
    // outlast the program's other objects.
    CAlertChannel *channel = productState.alertChannel;
    const std::string caption = OutlookBackupCaption(productState.productName);
    const std::unique_ptr<std::string> warning(static_cast<std::string *>(text));
    win::OwnerlessMessageBox(*warning, caption, MB_OK | MB_ICONWARNING);
    if (channel != nullptr) channel->WarningClosed();
    return 0;
}
