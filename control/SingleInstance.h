// One tray per machine: the first copy takes a named mutex in the machine's
// global namespace and keeps it until it ends. Unlike counting processes,
// this cannot let two copies started together both leave, and it sees the
// trays of other sessions (fast user switching, terminal servers), whose
// watchdogs and alert pipe would otherwise compete with this one's.
#pragma once

#include <string>
#include <vector>

// The names to try in turn, from the program's own file name (letter case
// ignored). The NT family: the global name first, then the plain name for
// systems without namespaces (NT 4.0 rejects the prefix). The Windows 95
// family has no namespaces: the plain name alone.
std::vector<std::string> SingleInstanceMutexNames(const std::string &exeName, bool ntFamily);

enum class SingleInstanceOutcome {
    First,             // this copy holds the lock now, for the rest of its life
    AnotherCopyHolds,  // another copy on this machine runs: this one ends
    Unavailable,       // no mutex could be made: the rule cannot be decided, so go on
};

// What one attempt at a name tells. Pure.
enum class MutexAttempt {
    Taken,       // made here first
    Held,        // another copy made it
    TryNextName  // this name cannot be made here (no such namespace)
};
// `made`: the mutex was opened or created; `error`: GetLastError() after.
// Access denied means the mutex exists under another user, whose copy made
// it with its own permissions: that copy holds the lock.
MutexAttempt JudgeMutexAttempt(bool made, unsigned long error);

// Takes the lock for the program of that file name. The mutex is kept open
// until the process ends.
SingleInstanceOutcome TakeSingleInstanceLock(const std::string &exeName, bool ntFamily);
