// The alert switch of the tray menu: turning popups off asks first, turning
// them on does not. Each change is saved at once, so it survives a restart;
// a change that cannot be saved is told to the user.
#pragma once

#include <atomic>
#include <string>

class AlertSwitchHost {
public:
    virtual ~AlertSwitchHost() = default;
    // Asks whether to turn alerts off; true for Yes only.
    virtual bool ConfirmDisable(const std::string &question) = 0;
    // Writes the switch into the configuration file. False when it could
    // not, with why in words the user can follow.
    virtual bool SaveSetting(bool on, std::string &why) = 0;
    // Tells the user, in a box, that a change was not saved.
    virtual void TellNotSaved(const std::string &text) = 0;
};

std::string DisableAlertsQuestion();

// What the user is told when the change to `on` could not be saved: that it
// holds only until the program ends, and why.
std::string AlertSettingNotSavedText(bool on, const std::string &why);

// One use of the switch. The flag changes before the file is written, so the
// running program follows the user even when the file cannot be written.
void RunAlertSwitch(AlertSwitchHost &host, std::atomic<bool> &alertsEnabled);
