/*
 * Tries a list of mutex names in order until one attempt settles whether this is the first copy;
 * if none does, the lock is reported as unavailable.
 */
#include "control/SingleInstance.h"

#include <windows.h>

static_assert(ERROR_ACCESS_DENIED == 5 && ERROR_ALREADY_EXISTS == 183, "the errors the judgment reads");

SingleInstanceOutcome TakeSingleInstanceLock(const std::string &exeName, bool ntFamily) {
    for (const std::string &name : SingleInstanceMutexNames(exeName, ntFamily)) {
        // Kept open on purpose until the process ends: the lock is the handle.
        SetLastError(0);
        HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
        // The error matters even with a valid handle: ERROR_ALREADY_EXISTS then tells of an
        // existing mutex, hence the reset before the call.
        switch (JudgeMutexAttempt(mutex != nullptr, GetLastError())) {
            case MutexAttempt::Taken:
                return SingleInstanceOutcome::First;
            case MutexAttempt::Held:
                // Keeping this handle would hold the name taken after the other copy ends.
                if (mutex != nullptr) CloseHandle(mutex);
                return SingleInstanceOutcome::AnotherCopyHolds;
            case MutexAttempt::TryNextName:
                break;
        }
    }
    return SingleInstanceOutcome::Unavailable;
}
