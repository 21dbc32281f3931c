// Whether the user may be shown a popup now: the system tells when the user
// is busy (a full-screen program, a presentation, quiet time after setup, a
// locked or screen-saved session). Popups are held meanwhile, not dropped.
#pragma once

// The system's answers (the shell's notification states).
enum class NotificationState {
    NotPresent = 1,  // screen saver, locked session, another user's session in front
    Busy = 2,        // a full-screen program
    Direct3DFullScreen = 3,
    PresentationMode = 4,
    AcceptsNotifications = 5,
    QuietTime = 6,  // the first hour after a new user's first logon
    App = 7,        // a full-screen app of the Windows 8 kind
};

// True when a popup may show in that state. States this program does not
// know count as accepting, so a newer system never silences it for good.
bool AcceptsPopups(int state);

// Asks the system; where the question is missing (systems before Vista) or
// fails, the answer is AcceptsNotifications.
int QuerySystemNotificationState();
