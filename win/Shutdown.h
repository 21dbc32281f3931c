// The process-wide "the program is ending" signal. Worker threads wait on it
// in place of their sleeps, so that the end of the program reaches them at
// once and they are out of the way before the run-time tears the static
// objects down.
//
// Thread rules: every function may be called from any thread.
#pragma once

#include <windows.h>

namespace win {

// Manual-reset event, made on first use and never closed; set once the
// program has begun to end.
HANDLE ShutdownEvent();
void RequestShutdown();
bool ShutdownRequested();

// Waits the time out, or less when the program begins to end meanwhile; true
// when the whole time passed.
bool SleepUnlessShutdown(DWORD milliseconds);

// Starts a worker thread that the end of the program waits for; false when
// it could not be made.
bool StartWorkerThread(LPTHREAD_START_ROUTINE body, LPVOID argument);

// Requests the end and waits, at most the time out in all, for the worker
// threads started above to return. True when every one returned.
bool StopWorkerThreads(DWORD timeoutMs);

}  // namespace win
