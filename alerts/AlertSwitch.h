// The alert switch of the tray menu: turning popups off asks first, turning
// them on does not. Each change is saved at once, so it survives a restart.
#pragma once

#include <atomic>
#include <string>

class AlertSwitchHost {
public:
    virtual ~AlertSwitchHost() = default;
    // Asks whether to turn alerts off; true for Yes only.
    virtual bool ConfirmDisable(const std::string &question) = 0;
    // Writes the switch into the configuration file; a failure is not shown.
    virtual void SaveSetting(bool on) = 0;
};

std::string DisableAlertsQuestion();

// One use of the switch. The flag changes before the file is written, so the
// running program follows the user even when the file cannot be written.
void RunAlertSwitch(AlertSwitchHost &host, std::atomic<bool> &alertsEnabled);
