#include "tests/lockorder/LockOrderCheck.h"

#include <windows.h>

#include <atomic>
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

DWORD HeldRanks() { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(TlsGetValue(heldSlot))); }

void SetHeldRanks(DWORD ranks) {
    TlsSetValue(heldSlot, reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(ranks)));
}

// Where a thread took each lock it holds: the lock's name and the place. A
// thread owns one record while it holds a ranked lock, found through a
// second slot, and gives it back with its last lock. The records are made
// before main, so nothing is allocated per thread; each is written by its
// owner alone.
struct Taking {
    const char *name = nullptr;
    const char *file = nullptr;
    int line = 0;
};

struct ThreadRecord {
    std::atomic<bool> inUse{false};
    Taking taken[kHighestRank + 1];
};

// More threads than this holding locks at once lose the names, not the check.
ThreadRecord records[256];
const DWORD recordSlot = TlsAlloc();

ThreadRecord *OwnRecord() { return static_cast<ThreadRecord *>(TlsGetValue(recordSlot)); }

ThreadRecord *ClaimRecord() {
    if (ThreadRecord *own = OwnRecord()) return own;
    for (ThreadRecord &record : records) {
        bool free = false;
        if (record.inUse.compare_exchange_strong(free, true)) {
            TlsSetValue(recordSlot, &record);
            return &record;
        }
    }
    return nullptr;
}

void GiveBackRecord() {
    if (ThreadRecord *own = OwnRecord()) {
        TlsSetValue(recordSlot, nullptr);
        own->inUse.store(false);
    }
}

// The file's own name: the build may give the compiler any form of path.
std::string Place(const char *file, int line) {
    if (file == nullptr) return "an unknown place";
    const char *name = file;
    for (const char *at = file; *at != '\0'; ++at) {
        if (*at == '/' || *at == '\\') name = at + 1;
    }
    return std::string(name) + ":" + std::to_string(line);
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

void NoteLockEntered(LockRank rank, const char *name, const char *file, int line) {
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
    ThreadRecord *record = ClaimRecord();
    // The highest rank held: the one the new lock must stand above.
    for (LockRank highest = kHighestRank; highest >= rank; --highest) {
        if ((held & (1u << highest)) != 0) {
            const Taking before = record != nullptr ? record->taken[highest] : Taking{};
            failureHandler("took " + Describe(rank, name) + " at " + Place(file, line) + " while holding " +
                           Describe(highest, before.name) + ", taken at " + Place(before.file, before.line));
            break;
        }
    }
    if (record != nullptr) record->taken[rank] = Taking{name, file, line};
    SetHeldRanks(held | (1u << rank));
}

void NoteLockMustBeHeld(LockRank rank, const char *name, bool held, const char *file, int line) {
    if (held) return;
    lockorder::failureHandler("the thread must hold " + lockorder::Describe(rank, name) + " at " +
                              lockorder::Place(file, line) + ", and does not");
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
    const DWORD held = HeldRanks() & ~(1u << rank);
    SetHeldRanks(held);
    if (ThreadRecord *record = OwnRecord()) record->taken[rank] = Taking{};
    if (held == 0) GiveBackRecord();
}

}  // namespace win
