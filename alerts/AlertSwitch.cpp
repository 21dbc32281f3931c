/*
 * Each use flips the shared flag, then has the host save the new value; a failed save is reported
 * but never rolls the flag back.
 */
#include "alerts/AlertSwitch.h"

#include "core/Texts.h"
#include "res/resource.h"

namespace {

void Save(AlertSwitchHost &host, bool on) {
    std::string why;
    if (!host.SaveSetting(on, why)) host.TellNotSaved(AlertSettingNotSavedText(on, why));
}

}  // namespace

std::string DisableAlertsQuestion() { return Text(IDS_ASK_DISABLE_ALERTS); }

std::string AlertSettingNotSavedText(bool on, const std::string &why) {
    std::string text = Text(on ? IDS_ALERTS_ON_UNSAVED : IDS_ALERTS_OFF_UNSAVED);
    // With no reason given, the text ends without trailing blank lines.
    if (!why.empty()) text += "\n\n" + why;
    return text;
}

void RunAlertSwitch(AlertSwitchHost &host, std::atomic<bool> &alertsEnabled) {
    if (!alertsEnabled) {
        alertsEnabled = true;
        Save(host, true);
        return;
    }
    // Anything but Yes leaves both flag and file untouched.
    if (!host.ConfirmDisable(DisableAlertsQuestion())) return;
    alertsEnabled = false;
    Save(host, false);
}
