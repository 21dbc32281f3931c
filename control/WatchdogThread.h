// The watchdog's thread: passes forever at the real ten-second timing, the
// restart question in a box that answers itself Yes after 30 seconds.
#pragma once

#include <windows.h>

// The thread body; the argument is not used and it never returns.
DWORD WINAPI WatchdogThreadProc(LPVOID);

// Starts the thread detached; false when it could not be made.
bool StartWatchdogThread();
