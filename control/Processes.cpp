#include "control/Processes.h"

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

#include "control/EngineWatch.h"
#include "control/ProcessNames.h"
#include "win/Handles.h"
#include "win/SystemLibrary.h"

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

// The process's program file as the system names it; empty when it can't.
std::string ProcessImage(HANDLE process) {
    char image[MAX_PATH] = {};
    // Windows Vista and later; the DOS form of the path.
    using FullImageName = BOOL(WINAPI *)(HANDLE, DWORD, LPSTR, PDWORD);
    static const FullImageName fullName = reinterpret_cast<FullImageName>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA")));
    if (fullName != nullptr) {
        DWORD size = sizeof(image);
        return fullName(process, 0, image, &size) ? std::string(image, size) : std::string();
    }
    // Windows XP: the device form, whose last part names the program just as
    // well. Its library is loaded only here.
    using DeviceImageName = DWORD(WINAPI *)(HANDLE, LPSTR, DWORD);
    static win::LazySystemLibrary *processStatus = new win::LazySystemLibrary("psapi.dll");
    const auto deviceName = processStatus->Find<DeviceImageName>("GetProcessImageFileNameA");
    if (deviceName == nullptr) return std::string();
    const DWORD length = deviceName(process, image, sizeof(image));
    return std::string(image, length);
}

}  // namespace

unsigned long FindProcessId(const std::string &exeName, bool win9xFamily) {
    unsigned long found = 0;
    WalkProcesses([&](const PROCESSENTRY32 &entry) {
        if (!ProcessNameMatches(entry.szExeFile, exeName, win9xFamily)) return true;
        found = entry.th32ProcessID;
        return false;
    });
    return found;
}

ProcessLook LookAtProcess(unsigned long processId) {
    ProcessLook look;
    // The limited right where the system has it (Vista and later), else the
    // full one; both with the right to wait, which tells an ended process.
    constexpr DWORD kQueryLimited = 0x1000;
    win::ScopedHandle process(OpenProcess(kQueryLimited | SYNCHRONIZE, FALSE, processId));
    if (!process) process.Attach(OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, processId));
    if (!process) return look;
    look.opened = true;
    look.ended = WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT;
    if (!look.ended) look.image = ProcessImage(process.Get());
    return look;
}

bool IsProcessRunning(const std::string &exeName, int count, bool win9xFamily) {
    return NamedProcessCountReached(ProcessNames(), exeName, count, win9xFamily);
}

bool KillProcessByName(const std::string &exeName, bool win9xFamily) {
    return EndProcessByName(exeName, win9xFamily) == EndOutcome::Ended;
}

EndOutcome EndProcessByName(const std::string &exeName, bool win9xFamily) {
    EndOutcome outcome = EndOutcome::NoneFound;
    WalkProcesses([&](const PROCESSENTRY32 &entry) {
        if (!ProcessNameMatches(entry.szExeFile, exeName, win9xFamily)) return true;
        // Without the right to end this one, a later process of the name may do.
        outcome = EndOutcome::Refused;
        win::ScopedHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
        if (!process || !TerminateProcess(process.Get(), 0)) return true;
        outcome = EndOutcome::Ended;
        return false;
    });
    return outcome;
}
