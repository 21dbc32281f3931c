// The alert display loop: takes the queued alerts one at a time and shows
// each in the popup until the popup's cycle is over. It blocks while there is
// nothing to do: on the queue until a text is queued, then on the popup until
// its cycle ends.
#pragma once

#include <windows.h>

#include <string>

class CAlertChannel;

// What the loop needs from the tray icon, the popup and the switch.
class AlertDisplayHost {
public:
    virtual ~AlertDisplayHost() = default;
    // Keeps the text for the icon's left click.
    virtual void RememberAlert(const std::string &text) = 0;
    virtual bool AlertsEnabled() = 0;
    // Starts the popup's cycle for the text.
    virtual void ShowAlert(const std::string &text) = 0;
    // Signalled while the popup has no cycle in progress; reset by ShowAlert
    // before it returns.
    virtual HANDLE CycleOverEvent() = 0;
};

// Runs until `stop` is signalled. Every text taken gives the host the last
// alert received; with alerts off the text is dropped, otherwise shown, and
// the next is taken only when the popup's cycle is over. Empty texts are
// taken and show nothing.
void RunAlertDisplayLoop(CAlertChannel &channel, AlertDisplayHost &host, HANDLE stop);
