#include "tests/harness/MailStandIn.h"

#include <fstream>
#include <utility>

#include "tests/harness/Harness.h"

namespace harness {

namespace {

const char kStartPrefix[] = "start pid=";
const char kEndPrefix[] = "end pid=";

bool StartsWith(const std::string &text, const std::string &prefix) {
    // A text shorter than the prefix compares unequal, so short or empty lines need no check of
    // their own.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Events of the server's own rather than calls of its members.
bool IsEvent(const std::string &line) {
    return StartsWith(line, kStartPrefix) || StartsWith(line, kEndPrefix) || StartsWith(line, "release ") ||
           StartsWith(line, "disconnect ");
}

// The line must already be known to start with the prefix. Reading stops at the first non-digit:
// "end pid=52" gives 52.
DWORD IdAfter(const std::string &line, const std::string &prefix) {
    return static_cast<DWORD>(std::strtoul(line.c_str() + prefix.size(), nullptr, 10));
}

}  // namespace

MailStandIn::MailStandIn(const std::string &folder) : folder_(folder) {
    // A run that ended early may have left its registration in the prefix.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "Outlook.Application\\CLSID");
    // RegDeleteKey refuses a key that still has subkeys, so CLSID has to go first.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "Outlook.Application");
    // An old log must go too, since its start lines would be taken for copies of this run.
    RemoveTree(folder_);
    MakeDirectories(folder_);
    const std::string source = WindowsPathOfUnix(EnvironmentValue("BV_STANDINS_DIR")) + "\\Outlook.exe";
    CopyFileA(source.c_str(), Exe().c_str(), FALSE);
}

MailStandIn::~MailStandIn() {
    userCopies_.clear();  // ends them
    // Copies that the automation service started and that have not logged
    // their end: ended by their ids.
    std::vector<DWORD> running = StartedIds();
    for (const std::string &line : Log()) {
        if (!StartsWith(line, kEndPrefix)) continue;
        const DWORD ended = IdAfter(line, kEndPrefix);
        // Zero marks a copy as ended: starts 40 and 52 with an end for 40 leave 0 and 52, and the
        // next loop skips the 0.
        for (DWORD &id : running)
            if (id == ended) id = 0;
    }
    for (DWORD id : running) {
        HANDLE process = id != 0 ? OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id) : nullptr;
        if (process == nullptr) continue;
        TerminateProcess(process, 1);
        // TerminateProcess returns before the process is gone, and the folder with its program is
        // removed below.
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
    }
    // Unregistering runs the copied program, so it must come before the folder's removal.
    if (registered_) Unregister();
    RemoveTree(folder_);
}

bool MailStandIn::RunSwitch(const char *name) const {
    Process process = Process::Start("\"" + Exe() + "\" /" + name, folder_);
    // Stays nonzero unless the program reports success.
    DWORD code = 1;
    // On a loaded machine a program's start in a young prefix can take more
    // than half a minute; the registration itself is a few registry writes.
    return process.WaitForExit(90000, &code) && code == 0;
}

bool MailStandIn::Register() {
    registered_ = RunSwitch("regserver");
    return registered_;
}

bool MailStandIn::Unregister() {
    const bool ok = RunSwitch("unregserver");
    // After a failure the flag stays set, so the destructor tries again.
    if (ok) registered_ = false;
    return ok;
}

std::vector<std::string> MailStandIn::Log() const {
    std::vector<std::string> lines;
    // With no log yet, the loop reads nothing and the result is empty.
    std::ifstream file(folder_ + "\\Outlook.log");
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> MailStandIn::Calls() const {
    std::vector<std::string> calls;
    for (const std::string &line : Log())
        if (!IsEvent(line)) calls.push_back(line);
    return calls;
}

std::vector<std::string> MailStandIn::Releases() const {
    std::vector<std::string> releases;
    for (const std::string &line : Log())
        if (StartsWith(line, "release ") || StartsWith(line, "disconnect ")) releases.push_back(line);
    return releases;
}

// The start and end lines go as well, so StartedIds counts from nothing again.
void MailStandIn::ClearLog() const { DeleteFileA((folder_ + "\\Outlook.log").c_str()); }

void MailStandIn::SetFailures(const std::string &lines) const {
    WriteTextFile(folder_ + "\\Outlook.fail", lines);
}

std::vector<DWORD> MailStandIn::StartedIds() const {
    std::vector<DWORD> ids;
    for (const std::string &line : Log())
        if (StartsWith(line, kStartPrefix)) ids.push_back(IdAfter(line, kStartPrefix));
    return ids;
}

DWORD MailStandIn::StartAsUser() {
    // Counted before the launch, so a copy that logs its start at once is still seen as new.
    const size_t before = StartedIds().size();
    Process process = Process::Start("\"" + Exe() + "\"", folder_);
    if (!process.Started()) return 0;
    const DWORD id = process.Id();
    // Kept before the wait, so a copy that never logs its start is still ended by the destructor.
    userCopies_.push_back(std::move(process));
    return WaitFor([&] { return StartedIds().size() > before; }, 30000) ? id : 0;
}

bool MailStandIn::WaitForEnd(DWORD processId, DWORD timeoutMs) const {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (process == nullptr) return true;  // already gone
    const bool ended = WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

}  // namespace harness
