// Libraries of the system folder that only rare commands need, loaded when
// such a command first runs. Each import of the program is mapped at start-up
// with every library it imports in turn, and stays resident all day: the
// object library alone brings in four more.
#pragma once

#include <windows.h>

#include "win/Handles.h"

namespace win {

// Loads `name` (a bare file name such as "ws2_32.dll") from the system folder
// and nowhere else: a file of that name beside the program or in the current
// folder is never taken. Null on failure, with the last error set.
HMODULE LoadSystemLibrary(const char *name);

// A system library loaded on first use and kept for the life of the process:
// what it starts (the object library's threads and windows) may outlive the
// calls, so it is never unloaded. Safe to use from any thread.
class LazySystemLibrary {
public:
    explicit LazySystemLibrary(const char *name) : name_(name) {}
    LazySystemLibrary(const LazySystemLibrary &) = delete;
    LazySystemLibrary &operator=(const LazySystemLibrary &) = delete;

    // The named function of the library, or null when the library or the
    // function is missing (last error set).
    template <class Function>
    Function Find(const char *function) {
        return reinterpret_cast<Function>(reinterpret_cast<void *>(FindAddress(function)));
    }

private:
    FARPROC FindAddress(const char *function);

    const char *name_;
    HMODULE module_ = nullptr;  // set once, by an interlocked exchange
};

}  // namespace win
