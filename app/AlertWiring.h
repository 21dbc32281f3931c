// Binds the alert side to the tray icon, the popup, the message boxes, the
// mail-program operations and the configuration file: the hosts that the
// dispatch, the display loop and the alert switch take.
#pragma once

#include <windows.h>

// Start-up: makes the alert channel, keeps it in productState.alertChannel
// and starts its pipe listener. Once.
void CreateAlertChannel();

// The display loop's thread body; the argument is not used. Returns when the
// program ends.
DWORD WINAPI AlertDisplayLoop(LPVOID);

// Starts the display loop as a worker thread; false when it could not be made.
bool StartAlertDisplayThread();

class CSystemTray;

// From now on the icon shows what the user has not seen of the recorded
// messages (the error or warning mark, the tooltip's lines). User-interface
// thread, after the icon was added.
void WatchUnseenMessages(CSystemTray &tray);

// The tray menu's alert switch; its question is owned by the frame.
void RunTrayAlertSwitch(HWND frame);
