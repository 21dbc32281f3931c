// Whether the user can see this session's windows: a locked workstation
// sends a window no deactivation, so being active says nothing of it.
#pragma once

#include <windows.h>

// False while the desktop that takes the user's input is not this thread's:
// the session is locked (the log-on desktop has the input), a secure prompt
// is up, or the session is disconnected. True where the system cannot tell
// (the Windows 95 family has no desktops).
bool InputDesktopIsOurs();

// Asks the system to send `window` WM_WTSSESSION_CHANGE for this session;
// false where it cannot (before Windows XP, or the session service not yet
// running). StopWatchingSessionChanges ends it; the window's thread only.
bool WatchSessionChanges(HWND window);
void StopWatchingSessionChanges(HWND window);
