#include "alerts/AlertDisplay.h"

#include "alerts/AlertChannel.h"

namespace {

// True when `event` came first; false when the stop did (or the wait failed).
bool WaitUnlessStopped(HANDLE stop, HANDLE event) {
    HANDLE waits[] = {stop, event};
    return WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

}  // namespace

void RunAlertDisplayLoop(CAlertChannel &channel, AlertDisplayHost &host, HANDLE stop) {
    while (WaitUnlessStopped(stop, channel.AlertQueuedEvent())) {
        const std::string text = channel.PopAlert();
        if (text.empty()) continue;
        host.RememberAlert(channel.GetLastAlert());
        if (!host.AlertsEnabled()) continue;
        host.ShowAlert(text);
        if (!WaitUnlessStopped(stop, host.CycleOverEvent())) return;
    }
}
