#include "alerts/AlertSwitch.h"

std::string DisableAlertsQuestion() { return "Are you sure you want to Disable Alerts?"; }

void RunAlertSwitch(AlertSwitchHost &host, std::atomic<bool> &alertsEnabled) {
    if (!alertsEnabled) {
        alertsEnabled = true;
        host.SaveSetting(true);
        return;
    }
    if (!host.ConfirmDisable(DisableAlertsQuestion())) return;
    alertsEnabled = false;
    host.SaveSetting(false);
}
