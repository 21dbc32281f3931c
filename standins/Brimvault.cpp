// Stands in for the backup engine. Started by the service control manager it
// runs as that service; started any other way it runs as a plain program.
// Either way it stays up, blocked on an event, until it is stopped or killed.
// "--stop-delay-ms N" on its command line makes the service take N ms to
// shut down after a stop, as an engine ending a backup does.
//
// Given one of these switches it instead writes to the tray's alert pipe as
// the engine does (one connection per message) and ends: 0 when every
// message was written, 1 when one was not, 2 for a bad command line.
//   --send TEXT        one message
//   --send-file PATH   the file's bytes as one message
//   --burst N          N numbered messages: "INFO:Alert 1" ... "INFO:Alert N",
//                      or "INFO:Client C alert K" with several clients
//   --clients C        C clients at once, each sending all of the above
//   --pipe NAME        another pipe than \\.\pipe\Brimvault_Message
//   --wait MS          how long to wait for a free instance (30000)
#include <windows.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "standins/PipeClient.h"

namespace {

HANDLE stopEvent = nullptr;
SERVICE_STATUS_HANDLE statusHandle = nullptr;
SERVICE_STATUS status = {};

void ReportStatus(DWORD state) {
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    status.dwWin32ExitCode = NO_ERROR;
    SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI ControlHandler(DWORD control, DWORD, LPVOID, LPVOID) {
    switch (control) {
        case SERVICE_CONTROL_STOP:
        case SERVICE_CONTROL_SHUTDOWN:
            ReportStatus(SERVICE_STOP_PENDING);
            SetEvent(stopEvent);
            return NO_ERROR;
        case SERVICE_CONTROL_INTERROGATE:
            return NO_ERROR;
        default:
            return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

// The value of "--stop-delay-ms N" on the command line, or 0.
DWORD StopDelayMs() {
    const char *found = std::strstr(GetCommandLineA(), "--stop-delay-ms ");
    return found != nullptr ? static_cast<DWORD>(std::strtoul(found + 16, nullptr, 10)) : 0;
}

void WINAPI ServiceMain(DWORD, LPSTR *) {
    statusHandle = RegisterServiceCtrlHandlerExA("", ControlHandler, nullptr);
    if (statusHandle == nullptr) return;
    ReportStatus(SERVICE_RUNNING);
    WaitForSingleObject(stopEvent, INFINITE);
    // Still stopping (and still a process) for the time asked.
    Sleep(StopDelayMs());
    ReportStatus(SERVICE_STOPPED);
}

// Whether the service control manager started us. Asking the dispatcher
// blindly is not enough: a plain program may reach the control pipe of a
// service that is being started at that moment and pose as it.
bool StartedByServiceManager() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    }
    bool byManager = false;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (parent != 0 && entry.th32ProcessID == parent) {
            const char *name = std::strrchr(entry.szExeFile, '\\');
            byManager = lstrcmpiA(name != nullptr ? name + 1 : entry.szExeFile, "services.exe") == 0;
        }
    }
    CloseHandle(snapshot);
    return byManager;
}

// What the pipe switches ask for.
struct PipeSends {
    std::vector<std::string> messages;  // each client's, in order
    int burst = 0;
    int clients = 1;
    std::string pipe = "\\\\.\\pipe\\Brimvault_Message";
    DWORD waitMs = 30000;
};

enum class PipeSwitches { None, Found, Bad };

bool ReadWholeFile(const std::string &path, std::string &bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream content;
    content << file.rdbuf();
    bytes = content.str();
    return true;
}

bool ReadCount(const char *text, int &count) {
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 1000000) return false;
    count = static_cast<int>(value);
    return true;
}

// Switches it does not know are left to the rest of the program.
PipeSwitches ParsePipeSwitches(int argc, char **argv, PipeSends &sends) {
    bool any = false;
    bool found = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const bool known = name == "--send" || name == "--send-file" || name == "--burst" ||
                           name == "--clients" || name == "--pipe" || name == "--wait";
        if (!known) continue;
        any = true;
        if (i + 1 >= argc) return PipeSwitches::Bad;
        const char *value = argv[++i];
        int number = 0;
        if (name == "--send") {
            sends.messages.push_back(value);
        } else if (name == "--send-file") {
            std::string bytes;
            if (!ReadWholeFile(value, bytes)) return PipeSwitches::Bad;
            sends.messages.push_back(bytes);
        } else if (name == "--burst") {
            if (!ReadCount(value, sends.burst)) return PipeSwitches::Bad;
        } else if (name == "--clients") {
            if (!ReadCount(value, sends.clients)) return PipeSwitches::Bad;
        } else if (name == "--pipe") {
            sends.pipe = value;
        } else if (!ReadCount(value, number)) {
            return PipeSwitches::Bad;
        } else {
            sends.waitMs = static_cast<DWORD>(number);
        }
        found = found || name == "--send" || name == "--send-file" || name == "--burst";
    }
    if (!any) return PipeSwitches::None;
    return found ? PipeSwitches::Found : PipeSwitches::Bad;
}

// One client's messages, in the order it writes them.
std::vector<std::string> ClientMessages(const PipeSends &sends, int client) {
    std::vector<std::string> messages = sends.messages;
    for (int k = 1; k <= sends.burst; ++k) {
        messages.push_back(sends.clients == 1
                               ? "INFO:Alert " + std::to_string(k)
                               : "INFO:Client " + std::to_string(client) + " alert " + std::to_string(k));
    }
    return messages;
}

bool SendAll(const PipeSends &sends) {
    std::vector<std::thread> clients;
    std::vector<char> succeeded(static_cast<size_t>(sends.clients), 0);
    for (int c = 1; c <= sends.clients; ++c) {
        clients.emplace_back([&sends, &succeeded, c] {
            bool ok = true;
            for (const std::string &message : ClientMessages(sends, c))
                ok = pipeclient::SendMessageTo(sends.pipe, message, sends.waitMs) && ok;
            succeeded[static_cast<size_t>(c - 1)] = ok;
        });
    }
    for (std::thread &client : clients) client.join();
    for (char ok : succeeded)
        if (!ok) return false;
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    PipeSends sends;
    switch (ParsePipeSwitches(argc, argv, sends)) {
        case PipeSwitches::Found:
            return SendAll(sends) ? 0 : 1;
        case PipeSwitches::Bad:
            return 2;
        case PipeSwitches::None:
            break;
    }

    stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (stopEvent == nullptr) return 1;
    if (StartedByServiceManager()) {
        SERVICE_TABLE_ENTRYA table[] = {{const_cast<char *>("Brimvault"), ServiceMain}, {nullptr, nullptr}};
        if (StartServiceCtrlDispatcherA(table)) return 0;
    }
    // As a plain program nothing sets the event: it runs until it is killed.
    WaitForSingleObject(stopEvent, INFINITE);
    return 0;
}
