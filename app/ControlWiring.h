// Binds the control operations to the tray icon, the product state and the
// real message boxes: the hosts that the start and stop commands and the
// watchdog take.
#pragma once

#include <windows.h>

// The tray menu's start, stop and web server restart commands.
void RunTrayStartCommand();
void RunTrayStopCommand();
void RunTrayWebServerRestart();

// The watchdog's thread body; the argument is not used. It returns once the
// program begins to end.
DWORD WINAPI WatchdogThreadProc(LPVOID);

// Starts the watchdog's thread detached; false when it could not be made.
bool StartWatchdogThread();
