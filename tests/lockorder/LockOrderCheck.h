// The test builds' check of the lock order (win/LockOrder.h): linked in
// place of the program's empty reports.
#pragma once

#include <string>

namespace lockorder {

// Called with a description of a lock taken out of order. The default
// writes it to the standard error and to the file named by the environment
// value BV_LOCK_ORDER_REPORT (when set), then ends the process with
// kLockOrderExitCode at once. Returns the handler it replaced; null restores
// the default.
using FailureHandler = void (*)(const std::string &what);
FailureHandler SetFailureHandler(FailureHandler handler);

constexpr unsigned kLockOrderExitCode = 0x10C0;

// The ranked locks the calling thread holds, innermost last.
int HeldCount();

}  // namespace lockorder
