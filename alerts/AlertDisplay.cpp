#include "alerts/AlertDisplay.h"

#include <utility>

#include "alerts/AlertChannel.h"
#include "alerts/PopupLayout.h"
#include "alerts/QuietTime.h"

namespace {

// True when `event` came first; false when the stop did (or the wait failed).
bool WaitUnlessStopped(HANDLE stop, HANDLE event) {
    HANDLE waits[] = {stop, event};
    return WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

}  // namespace

void RunAlertDisplayLoop(CAlertChannel &channel, AlertDisplayHost &host, HANDLE stop) {
    // Taken but not yet shown: the user must not be disturbed.
    HeldPopups held;
    for (;;) {
        HANDLE waits[] = {stop, channel.AlertQueuedEvent(), channel.NoticeQueuedEvent(),
                          channel.LookAtHeldEvent()};
        // The system tells no one when the user may be disturbed again: while
        // popups are held, the wait ends in time for the next look.
        const DWORD bound = held.Empty() ? INFINITE : kHeldPopupsLookAgainMs;
        const DWORD woke = WaitForMultipleObjects(4, waits, FALSE, bound);
        if (woke == WAIT_OBJECT_0 + 1 || woke == WAIT_OBJECT_0 + 2) {
            QueuedAlert alert = channel.TakeAlert();
            if (alert.text.empty()) continue;
            if (!alert.notice) host.RememberAlert(alert.lastAlert);
            held.Hold({std::move(alert.text), alert.recordId, alert.own, alert.notice});
        } else if (woke != WAIT_OBJECT_0 + 3 && woke != WAIT_TIMEOUT) {
            return;  // the stop, or a failed wait
        }
        // Asked before each popup: the user may turn them off while one
        // shows, and then none of the held ones may follow. Turned off, they
        // are dropped; the history keeps the messages.
        while (!held.Empty()) {
            if (!host.AlertsEnabled()) {
                held.Clear();
                break;
            }
            if (!AcceptsPopups(host.NotificationState())) break;
            const HeldPopup popup = held.TakeNext();
            host.ShowAlert(popup.own ? TextShownWhole(popup.text) : popup.text, popup.notice, popup.recordId);
            if (!WaitUnlessStopped(stop, host.CycleOverEvent())) return;
        }
    }
}
