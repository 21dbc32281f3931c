#include "alerts/AlertSwitch.h"

namespace {

void Save(AlertSwitchHost &host, bool on) {
    std::string why;
    if (!host.SaveSetting(on, why)) host.TellNotSaved(AlertSettingNotSavedText(on, why));
}

}  // namespace

std::string DisableAlertsQuestion() { return "Are you sure you want to Disable Alerts?"; }

std::string AlertSettingNotSavedText(bool on, const std::string &why) {
    std::string text = on ? "Messages are on again, but only until this program ends: the choice could not "
                            "be saved, so the next start goes back to the saved setting."
                          : "Messages are off, but only until this program ends: the choice could not be "
                            "saved, so they come back at the next start.";
    if (!why.empty()) text += "\n\n" + why;
    return text;
}

void RunAlertSwitch(AlertSwitchHost &host, std::atomic<bool> &alertsEnabled) {
    if (!alertsEnabled) {
        alertsEnabled = true;
        Save(host, true);
        return;
    }
    if (!host.ConfirmDisable(DisableAlertsQuestion())) return;
    alertsEnabled = false;
    Save(host, false);
}
