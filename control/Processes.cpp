#include "control/Processes.h"

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

#include "control/ProcessNames.h"
#include "win/Handles.h"

namespace {

// Calls visit(entry) for each process until it returns false. Only the
// process list is asked for: threads, modules and heaps would be walked and
// thrown away on every watchdog pass and menu opening (four times the work
// under Wine, and its wake-ups on every thread of ours).
template <class Visit>
void WalkProcesses(Visit visit) {
    win::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot.Get(), &entry); more;
         more = Process32Next(snapshot.Get(), &entry)) {
        if (!visit(entry)) return;
    }
}

std::vector<std::string> ProcessNames() {
    std::vector<std::string> names;
    WalkProcesses([&](const PROCESSENTRY32 &entry) {
        names.emplace_back(entry.szExeFile);
        return true;
    });
    return names;
}

}  // namespace

bool IsProcessRunning(const std::string &exeName, int count, bool win9xFamily) {
    return NamedProcessCountReached(ProcessNames(), exeName, count, win9xFamily);
}

bool KillProcessByName(const std::string &exeName, bool win9xFamily) {
    bool killed = false;
    WalkProcesses([&](const PROCESSENTRY32 &entry) {
        if (!ProcessNameMatches(entry.szExeFile, exeName, win9xFamily)) return true;
        // Without the right to end this one, a later process of the name may do.
        win::ScopedHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
        if (!process) return true;
        TerminateProcess(process.Get(), 0);
        killed = true;
        return false;
    });
    return killed;
}
