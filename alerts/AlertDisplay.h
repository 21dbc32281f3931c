// The alert display loop: takes the queued alerts one at a time and shows
// each in the popup until the popup's cycle is over. It blocks while there is
// nothing to do: on the queue until a text is queued, then on the popup until
// its cycle ends. While the system says the user must not be disturbed, the
// popups are held back in order and shown once it allows them again (the
// newest few, after one that tells how many more wait in the history). The
// system tells no one when that time ends, so the loop asks it again: when
// the next alert is taken, whenever the channel is told to look at the held
// ones, and, while any are held, at least every kHeldPopupsLookAgainMs, its
// wait bounded by that. Nothing else (no other thread, no timer) has to
// wake it for held popups to show.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class CAlertChannel;

// How long held popups wait at most between two looks at the system's state.
constexpr DWORD kHeldPopupsLookAgainMs = 250;

// What the loop needs from the tray icon, the popup and the switch.
class AlertDisplayHost {
public:
    virtual ~AlertDisplayHost() = default;
    // Keeps the text for the icon's left click.
    virtual void RememberAlert(const std::string &text) = 0;
    virtual bool AlertsEnabled() = 0;
    // Starts the popup's cycle for the text; the start-up notice waits a
    // moment before it slides out. The text's record (0 for none) counts as
    // seen once the popup has the text on the screen.
    virtual void ShowAlert(const std::string &text, bool notice, std::uint64_t recordId) = 0;
    // Signalled while the popup has no cycle in progress; reset by ShowAlert
    // before it returns.
    virtual HANDLE CycleOverEvent() = 0;
    // The system's notification state (see QuietTime.h).
    virtual int NotificationState() = 0;
};

// Runs until `stop` is signalled. Every text taken gives the host the last
// alert received; with alerts off the text is dropped (held ones too, also
// when alerts are turned off while a held one shows), otherwise shown, or
// held while popups must wait, and the next is taken only when the popup's
// cycle is over. Empty texts are taken and show nothing.
void RunAlertDisplayLoop(CAlertChannel &channel, AlertDisplayHost &host, HANDLE stop);
