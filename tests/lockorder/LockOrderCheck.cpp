#include "tests/lockorder/LockOrderCheck.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "win/LockOrder.h"

namespace lockorder {

namespace {

// The ranks a thread holds, one bit each, kept in a slot of the system's
// thread storage. Neither the run-time's thread-local storage nor memory of
// its own: a check that made wait objects or memory per thread would show as
// a leak in the very tests that count the program's handles and memory.
constexpr win::LockRank kHighestRank = 31;
const DWORD heldSlot = TlsAlloc();  // made before main, on one thread

// The name of each rank, as its locks give it; every lock of a rank is of
// one kind.
const char *rankNames[kHighestRank + 1] = {};

DWORD HeldRanks() { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(TlsGetValue(heldSlot))); }

void SetHeldRanks(DWORD ranks) {
    TlsSetValue(heldSlot, reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(ranks)));
}

void DefaultFailure(const std::string &what) {
    std::fprintf(stderr, "lock order: %s\n", what.c_str());
    std::fflush(stderr);
    const char *report = std::getenv("BV_LOCK_ORDER_REPORT");
    if (report != nullptr && *report != '\0') {
        if (FILE *file = std::fopen(report, "a")) {
            std::fprintf(file, "%s\n", what.c_str());
            std::fclose(file);
        }
    }
    // At once: no destructor may run on into the deadlock this would make.
    TerminateProcess(GetCurrentProcess(), kLockOrderExitCode);
}

FailureHandler failureHandler = DefaultFailure;

// The user-interface thread and the ranks it must not take; set once at
// start-up, before the other threads run.
DWORD uiThread = 0;
DWORD uiForbiddenRanks = 0;

std::string Describe(win::LockRank rank, const char *name) {
    return std::string("\"") + (name != nullptr ? name : "?") + "\" (rank " + std::to_string(rank) + ")";
}

}  // namespace

FailureHandler SetFailureHandler(FailureHandler handler) {
    FailureHandler old = failureHandler;
    failureHandler = handler != nullptr ? handler : DefaultFailure;
    return old;
}

int HeldCount() {
    int count = 0;
    for (DWORD ranks = HeldRanks(); ranks != 0; ranks &= ranks - 1) ++count;
    return count;
}

}  // namespace lockorder

namespace win {

void NoteLockEntered(LockRank rank, const char *name) {
    using namespace lockorder;
    if (rank == kUnranked) return;
    if (rank < 0 || rank > kHighestRank) {
        failureHandler(Describe(rank, name) + " has no rank the check knows");
        return;
    }
    if ((uiForbiddenRanks & (1u << rank)) != 0 && GetCurrentThreadId() == uiThread)
        failureHandler("the user-interface thread took " + Describe(rank, name) +
                       ", which a thread holds across a box, a COM call or a wait");
    const DWORD held = HeldRanks();
    // The highest rank held: the one the new lock must stand above.
    for (LockRank highest = kHighestRank; highest >= rank; --highest) {
        if ((held & (1u << highest)) != 0) {
            failureHandler("took " + Describe(rank, name) + " while holding " +
                           Describe(highest, rankNames[highest]));
            break;
        }
    }
    rankNames[rank] = name;
    SetHeldRanks(held | (1u << rank));
}

void NoteUserInterfaceThread(unsigned ranksHeldAcrossWaits) {
    lockorder::uiThread = ranksHeldAcrossWaits != 0 ? GetCurrentThreadId() : 0;
    lockorder::uiForbiddenRanks = ranksHeldAcrossWaits;
}

void CheckUserInterfaceThread(const char *method) {
    using namespace lockorder;
    if (uiThread == 0 || GetCurrentThreadId() == uiThread) return;
    failureHandler(std::string(method != nullptr ? method : "?") +
                   " runs on the user-interface thread only, and another thread called it");
}

void NoteLockLeft(LockRank rank, const char *) {
    using namespace lockorder;
    if (rank <= kUnranked || rank > kHighestRank) return;
    SetHeldRanks(HeldRanks() & ~(1u << rank));
}

}  // namespace win
