/*
 * Opens, queries, starts and stops services by name through the service control manager. Start and
 * stop share one opening step, which reports its own failures; the plain queries open their
 * handles themselves, with differing rights. Failures are turned into user text from the system's
 * error code, and the stop can also hand that code to its caller for a further decision.
 */
#include "control/ServiceControl.h"

#include "core/Texts.h"
#include "res/resource.h"

#include "control/ServiceErrors.h"
#include "core/ProductState.h"
#include "win/Handles.h"

namespace {

// Opens the manager and the service; on failure fills errorText from the
// failing call's error and returns an empty service handle.
win::ScopedServiceHandle OpenForControl(const std::string &name, win::ScopedServiceHandle &manager,
                                        std::string &errorText, DWORD *errorCode = nullptr) {
    manager.Attach(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) {
        // The error is saved before any text is built, because later system calls may overwrite
        // the thread's last error.
        DWORD error = GetLastError();
        errorText = Text(IDS_SERVICE_MANAGER_NOT_OPENED, {ServiceErrorText(error)});
        if (errorCode != nullptr) *errorCode = error;
        return win::ScopedServiceHandle();
    }
    win::ScopedServiceHandle service(OpenServiceA(manager.Get(), name.c_str(), SERVICE_ALL_ACCESS));
    if (!service) {
        DWORD error = GetLastError();
        errorText = Text(IDS_SERVICE_NOT_OPENED, {ServiceErrorText(error)});
        if (errorCode != nullptr) *errorCode = error;
    }
    return service;
}

}  // namespace

bool ServiceExists(const std::string &name) {
    win::ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) return false;
    win::ScopedServiceHandle service(OpenServiceA(manager.Get(), name.c_str(), SERVICE_ALL_ACCESS));
    return service.IsValid();
}

bool EngineServiceExists() { return ServiceExists(productState.productName); }

bool IsServiceRunning(const std::string &name) {
    win::ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) return false;
    win::ScopedServiceHandle service(OpenServiceA(manager.Get(), name.c_str(), SERVICE_ALL_ACCESS));
    if (!service) return false;
    SERVICE_STATUS status = {};
    // A paused service gives false here but counts as Live in QueryServiceRunState.
    return QueryServiceStatus(service.Get(), &status) && status.dwCurrentState == SERVICE_RUNNING;
}

ServiceRunState QueryServiceRunState(const std::string &name) {
    // These lesser rights can succeed for a user for whom ServiceExists, asking for full access,
    // returns false.
    win::ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return ServiceRunState::Unknown;
    win::ScopedServiceHandle service(OpenServiceA(manager.Get(), name.c_str(), SERVICE_QUERY_STATUS));
    SERVICE_STATUS status = {};
    if (!service || !QueryServiceStatus(service.Get(), &status)) return ServiceRunState::Unknown;
    return ServiceRunStateFrom(status.dwCurrentState);
}

bool StartNamedService(const std::string &name, std::string &errorText) {
    // Declared before the service handle, so it is destroyed after it.
    win::ScopedServiceHandle manager;
    win::ScopedServiceHandle service = OpenForControl(name, manager, errorText);
    if (!service) return false;
    if (StartServiceA(service.Get(), 0, nullptr)) return true;
    DWORD error = GetLastError();
    // An already running service meets the caller's wish, so a repeated start is no failure.
    if (error == ERROR_SERVICE_ALREADY_RUNNING) return true;
    errorText = Text(IDS_SERVICE_NOT_STARTED, {ServiceErrorText(error)});
    return false;
}

bool StopNamedService(const std::string &name, std::string &errorText) {
    DWORD ignored = ERROR_SUCCESS;
    return StopNamedService(name, errorText, ignored);
}

// The code is written only on failure, whether opening or stopping failed. StopEngineAt judges it:
// 1062, not running, is a sure failure, while 1061 leaves the outcome open.
bool StopNamedService(const std::string &name, std::string &errorText, DWORD &errorCode) {
    win::ScopedServiceHandle manager;
    win::ScopedServiceHandle service = OpenForControl(name, manager, errorText, &errorCode);
    if (!service) return false;
    SERVICE_STATUS status = {};
    if (ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)) return true;
    DWORD error = GetLastError();
    errorText = Text(IDS_SERVICE_NOT_STOPPED, {ServiceErrorText(error)});
    errorCode = error;
    return false;
}

std::string ServiceErrorText(DWORD code) {
    char *buffer = nullptr;
    // The system allocates the buffer and stores its address through the cast pointer, so it must
    // be released with LocalFree after the copy. Inserts are ignored because no arguments are
    // passed for the placeholders a message may contain.
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        code, LANG_USER_DEFAULT, reinterpret_cast<char *>(&buffer), 0, nullptr);
    std::string systemText;
    if (length != 0 && buffer != nullptr) systemText.assign(buffer, length);
    if (buffer != nullptr) LocalFree(buffer);
    // A length of 0 means no system message was found, and the advice is then dropped too.
    return ComposeServiceErrorText(code, length != 0, systemText);
}
