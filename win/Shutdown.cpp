/*
 * Keeps a process-wide event that marks the end of the program, and a list of the worker threads
 * to wait for. The event stays set, so sleeps made through SleepUnlessShutdown are cut short from
 * then on. StopWorkerThreads sets it first, then waits for the listed threads.
 */
#include "win/Shutdown.h"

#include <vector>

#include "win/Locks.h"

namespace win {

namespace {

// Never destroyed: worker threads may still reach these while the run-time
// runs the static destructors.
CriticalSectionLock &WorkersLock() {
    static CriticalSectionLock *lock = new CriticalSectionLock;
    return *lock;
}

std::vector<HANDLE> &Workers() {
    static std::vector<HANDLE> *threads = new std::vector<HANDLE>;
    return *threads;
}

}  // namespace

HANDLE ShutdownEvent() {
    static HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

void RequestShutdown() { SetEvent(ShutdownEvent()); }

bool ShutdownRequested() { return WaitForSingleObject(ShutdownEvent(), 0) == WAIT_OBJECT_0; }

bool SleepUnlessShutdown(DWORD milliseconds) {
    return WaitForSingleObject(ShutdownEvent(), milliseconds) == WAIT_TIMEOUT;
}

bool StartWorkerThread(LPTHREAD_START_ROUTINE body, LPVOID argument) {
    // Held across creation and listing, so that StopWorkerThreads cannot copy the list while a
    // running thread is still missing from it.
    ScopedLock hold(&WorkersLock());
    HANDLE thread = CreateThread(nullptr, 0, body, argument, 0, nullptr);
    if (thread == nullptr) return false;
    Workers().push_back(thread);
    return true;
}

bool StopWorkerThreads(DWORD timeoutMs) {
    RequestShutdown();
    std::vector<HANDLE> threads;
    {
        ScopedLock hold(&WorkersLock());
        threads = Workers();
    }
    DWORD start = GetTickCount();
    bool allEnded = true;
    for (HANDLE thread : threads) {
        // The waits share one time out: of 5000 ms with 3000 spent, the next thread gets 2000. The
        // unsigned difference survives a wrap of the tick count.
        DWORD spent = GetTickCount() - start;
        DWORD left = spent < timeoutMs ? timeoutMs - spent : 0;
        if (WaitForSingleObject(thread, left) != WAIT_OBJECT_0) allEnded = false;
    }
    return allEnded;
}

}  // namespace win
