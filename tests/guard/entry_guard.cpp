// The guard around a whole test entry, run under Wine in the entry's prefix:
//   bv_entry_guard before <record>   notes the processes and services there are
//   bv_entry_guard after <record>    ends every process and removes every
//                                    service the entry added and left behind,
//                                    names them, and exits 1 when there were any
// Wine's own programs come and go with its server (an entry may restart it),
// so they never count. A process that is already on its way out gets a few
// seconds to go before it counts as left behind.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/Harness.h"

namespace {

const DWORD kEndingGraceMs = 5000;

// What Wine itself runs in a prefix; started anew when its server restarts.
const char *const kWinePrograms[] = {
    "services.exe",        "winedevice.exe", "plugplay.exe",      "explorer.exe", "rpcss.exe",
    "svchost.exe",         "conhost.exe",    "wineboot.exe",      "rundll32.exe", "start.exe",
    "winemenubuilder.exe", "tabtip.exe",     "bv_entry_guard.exe"};

bool IsWineProgram(const std::string &name) {
    for (const char *own : kWinePrograms)
        if (lstrcmpiA(own, name.c_str()) == 0) return true;
    return false;
}

struct ProcessEntry {
    DWORD id;
    std::string name;
};

std::vector<ProcessEntry> Processes() {
    std::vector<ProcessEntry> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID != GetCurrentProcessId())
            found.push_back({entry.th32ProcessID, entry.szExeFile});
    CloseHandle(snapshot);
    return found;
}

std::vector<std::string> Services() {
    std::vector<std::string> names;
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    if (manager == nullptr) return names;
    std::vector<char> buffer(1 << 16);
    DWORD needed = 0, count = 0, resume = 0;
    BOOL ok;
    do {
        ok = EnumServicesStatusA(manager, SERVICE_WIN32, SERVICE_STATE_ALL,
                                 reinterpret_cast<ENUM_SERVICE_STATUSA *>(buffer.data()),
                                 static_cast<DWORD>(buffer.size()), &needed, &count, &resume);
        auto *entries = reinterpret_cast<ENUM_SERVICE_STATUSA *>(buffer.data());
        for (DWORD i = 0; i < count; ++i) names.push_back(entries[i].lpServiceName);
    } while (!ok && GetLastError() == ERROR_MORE_DATA);
    CloseServiceHandle(manager);
    return names;
}

// One line a process ("p <id> <name>") or a service ("s <name>").
std::string Record() {
    std::ostringstream out;
    for (const ProcessEntry &p : Processes()) out << "p " << p.id << ' ' << p.name << '\n';
    for (const std::string &s : Services()) out << "s " << s << '\n';
    return out.str();
}

struct Before {
    std::set<std::pair<DWORD, std::string>> processes;
    std::set<std::string> services;
};

Before ReadRecord(const std::string &text) {
    Before before;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("p ", 0) == 0) {
            std::istringstream fields(line.substr(2));
            DWORD id = 0;
            std::string name;
            fields >> id;
            std::getline(fields >> std::ws, name);
            before.processes.insert({id, name});
        } else if (line.rfind("s ", 0) == 0) {
            before.services.insert(line.substr(2));
        }
    }
    return before;
}

std::vector<ProcessEntry> NewProcesses(const Before &before) {
    std::vector<ProcessEntry> added;
    for (const ProcessEntry &p : Processes())
        if (!IsWineProgram(p.name) && before.processes.count({p.id, p.name}) == 0) added.push_back(p);
    return added;
}

void End(const ProcessEntry &p) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, p.id);
    if (process == nullptr) return;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 30000);
    CloseHandle(process);
}

void Remove(const std::string &name) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr) return;
    SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_STOP | DELETE);
    if (service != nullptr) {
        SERVICE_STATUS status;
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        DeleteService(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

int After(const std::string &recordPath) {
    const Before before = ReadRecord(harness::ReadTextFile(recordPath));
    int left = 0;
    std::vector<ProcessEntry> leftovers;
    harness::WaitFor([&] { return (leftovers = NewProcesses(before)).empty(); }, kEndingGraceMs);
    for (const ProcessEntry &p : leftovers) {
        std::printf("entry guard: the entry left %s (process %lu) running; ended it\n", p.name.c_str(),
                    static_cast<unsigned long>(p.id));
        End(p);
        ++left;
    }
    for (const std::string &s : Services()) {
        if (before.services.count(s) != 0) continue;
        std::printf("entry guard: the entry left the service %s installed; removed it\n", s.c_str());
        Remove(s);
        ++left;
    }
    std::fflush(stdout);
    return left == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    // The record's path is given as the script knows it, a Unix one.
    if (argc == 3 && std::string(argv[1]) == "before")
        return harness::WriteTextFile(harness::WindowsPathOfUnix(argv[2]), Record()) ? 0 : 2;
    if (argc == 3 && std::string(argv[1]) == "after") return After(harness::WindowsPathOfUnix(argv[2]));
    std::fprintf(stderr, "usage: bv_entry_guard before|after <record>\n");
    return 2;
}
