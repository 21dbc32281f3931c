// One tray per user session: the first copy takes a named mutex in the
// session's own namespace and keeps it until it ends. Unlike counting
// processes, this cannot let two copies started together both leave, and it
// does not see the trays of other users' sessions.
#pragma once

#include <string>
#include <vector>

// The names to try in turn, from the program's own file name (letter case
// ignored): the session-local name first; the plain name where the system
// has no session namespace (Windows 95, 98, ME and NT 4.0 reject the prefix).
std::vector<std::string> SingleInstanceMutexNames(const std::string &exeName);

enum class SingleInstanceOutcome {
    First,             // this copy holds the lock now, for the rest of its life
    AnotherCopyHolds,  // another copy of this session runs: this one ends
    Unavailable,       // no mutex could be made: the rule cannot be decided, so go on
};

// Takes the lock for the program of that file name. The mutex is kept open
// until the process ends.
SingleInstanceOutcome TakeSingleInstanceLock(const std::string &exeName);
