#include "tests/lockorder/LockOrderCheck.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "win/LockOrder.h"

namespace lockorder {

namespace {

struct Held {
    win::LockRank rank;
    const char *name;
};

// Plain data only: the check runs on threads the run-time did not make and
// while static objects are torn down.
constexpr int kMostHeld = 32;
thread_local Held held[kMostHeld];
thread_local int heldCount = 0;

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

std::string Describe(win::LockRank rank, const char *name) {
    return std::string("\"") + (name != nullptr ? name : "?") + "\" (rank " + std::to_string(rank) + ")";
}

}  // namespace

FailureHandler SetFailureHandler(FailureHandler handler) {
    FailureHandler old = failureHandler;
    failureHandler = handler != nullptr ? handler : DefaultFailure;
    return old;
}

int HeldCount() { return heldCount; }

}  // namespace lockorder

namespace win {

void NoteLockEntered(LockRank rank, const char *name) {
    using namespace lockorder;
    if (rank == kUnranked) return;
    for (int i = 0; i < heldCount; ++i) {
        if (held[i].rank >= rank) {
            failureHandler("took " + Describe(rank, name) + " while holding " +
                           Describe(held[i].rank, held[i].name));
            break;
        }
    }
    if (heldCount < kMostHeld) held[heldCount++] = {rank, name};
}

void NoteLockLeft(LockRank rank, const char *name) {
    using namespace lockorder;
    if (rank == kUnranked) return;
    // Usually the innermost, but a holder may leave in any order.
    for (int i = heldCount - 1; i >= 0; --i) {
        if (held[i].rank == rank && held[i].name == name) {
            for (int j = i; j + 1 < heldCount; ++j) held[j] = held[j + 1];
            --heldCount;
            return;
        }
    }
}

}  // namespace win
