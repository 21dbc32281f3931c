#include "alerts/AlertDisplay.h"

#include <deque>

#include "alerts/AlertChannel.h"
#include "alerts/QuietTime.h"

namespace {

// True when `event` came first; false when the stop did (or the wait failed).
bool WaitUnlessStopped(HANDLE stop, HANDLE event) {
    HANDLE waits[] = {stop, event};
    return WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

}  // namespace

void RunAlertDisplayLoop(CAlertChannel &channel, AlertDisplayHost &host, HANDLE stop) {
    // Taken but not yet shown, oldest first: the user must not be disturbed.
    std::deque<QueuedAlert> held;
    for (;;) {
        HANDLE waits[] = {stop, channel.AlertQueuedEvent(), channel.LookAtHeldEvent()};
        const DWORD woke = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0 + 1) {
            QueuedAlert alert = channel.TakeAlert();
            if (alert.text.empty()) continue;
            host.RememberAlert(channel.GetLastAlert());
            held.push_back(std::move(alert));
        } else if (woke != WAIT_OBJECT_0 + 2) {
            return;  // the stop, or a failed wait
        }
        // Turned off, popups are dropped; the history keeps the messages.
        if (!host.AlertsEnabled()) {
            held.clear();
            continue;
        }
        while (!held.empty() && AcceptsPopups(host.NotificationState())) {
            host.ShowAlert(held.front().text);
            host.MarkSeen(held.front().recordId);
            held.pop_front();
            if (!WaitUnlessStopped(stop, host.CycleOverEvent())) return;
        }
    }
}
