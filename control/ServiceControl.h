// The tray's door to the service control manager. Every call opens and closes
// its own handles and keeps nothing, so the user-interface and the watchdog
// threads may call at the same time. Nothing here waits for a service to
// change state or shows anything.
#pragma once

#include <windows.h>

#include <string>

#include "control/EngineWatch.h"

// True when the engine's service (named as the product) can be opened. A user
// without the rights to open it is treated as having no service.
bool EngineServiceExists();
// The same for any service name.
bool ServiceExists(const std::string &name);

// True only when the service's current state is running; false while it
// starts, stops or pauses, and on every failure.
bool IsServiceRunning(const std::string &name);

// The service's state, asked with no more rights than a query needs.
ServiceRunState QueryServiceRunState(const std::string &name);

// True when the start request was accepted or the service already runs. On
// failure errorText is replaced by the reason; on success it is untouched.
bool StartNamedService(const std::string &name, std::string &errorText);

// True when the stop control was accepted; a service that is not running is a
// failure. On failure errorText is replaced by the reason, and errorCode by
// the failing call's error.
bool StopNamedService(const std::string &name, std::string &errorText);
bool StopNamedService(const std::string &name, std::string &errorText, DWORD &errorCode);

// The system's message for the code, "\n" and the advice for it; "Unknown
// error." when the system has no message.
std::string ServiceErrorText(DWORD code);
