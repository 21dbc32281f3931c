// How process names are compared: by program file name, ignoring the case of
// ASCII letters and nothing else. Pure; the snapshot walk lives in Processes.
#pragma once

#include <string>
#include <vector>

// The comparison key of one snapshot entry. The Windows 95 family reports a
// full path there, so only the part after the last backslash counts; the NT
// family reports a bare name, which is taken as it is.
std::string ProcessNameKey(const std::string &exeField, bool win9xFamily);

// True when the entry names the program `wanted` (a bare file name).
bool ProcessNameMatches(const std::string &exeField, const std::string &wanted, bool win9xFamily);

// How many entries name `wanted`, counting no further than `limit` (the walk
// stops there); a limit of 0 or less counts the whole list.
int CountNamedProcesses(const std::vector<std::string> &exeFields, const std::string &wanted,
                        bool win9xFamily, int limit);

// True when at least `count` entries name `wanted`; a count of 0 or less
// never holds.
bool NamedProcessCountReached(const std::vector<std::string> &exeFields, const std::string &wanted, int count,
                              bool win9xFamily);
