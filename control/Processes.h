// Process lookup by program file name over a fresh snapshot of the system's
// processes. A snapshot that cannot be taken reads as an empty list.
// Safe on any thread: each call works on its own snapshot.
#pragma once

#include <string>

struct ProcessLook;

// The program's own forms: they ask the platform which family this is.
bool IsProcessRunning(const std::string &exeName, int count);
void KillProcessByName(const std::string &exeName);

// The same with the platform family given, for tests and for callers that
// already know it.
// True as soon as the count-th process with the name is found.
bool IsProcessRunning(const std::string &exeName, int count, bool win9xFamily);
// Terminates (exit code 0) the first process with the name that may be opened
// for termination; true when one was. Does not wait for it to end.
bool KillProcessByName(const std::string &exeName, bool win9xFamily);

enum class EndOutcome {
    NoneFound,  // no process had the name
    Ended,      // one was terminated
    Refused,    // every process of the name refused to be ended: it runs on
};
// KillProcessByName, telling a refusal from an absence.
EndOutcome EndProcessByName(const std::string &exeName, bool win9xFamily);

// The id of the first process with the name, 0 when none runs.
unsigned long FindProcessId(const std::string &exeName, bool win9xFamily);

// Opens the process by its id and reads whether it has ended and its program
// file. Where the system can't tell the program file (the Windows 95 family)
// the image stays empty.
ProcessLook LookAtProcess(unsigned long processId);
