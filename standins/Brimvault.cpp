// Stands in for the backup engine. Started by the service control manager it
// runs as that service; started any other way it runs as a plain program.
// Either way it stays up, blocked on an event, until it is stopped or killed.
// "--stop-delay-ms N" on its command line makes the service take N ms to
// shut down after a stop, as an engine ending a backup does.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <cstring>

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

}  // namespace

int main() {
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
