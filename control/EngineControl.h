// Starting and stopping the engine and the web server, by service or by
// program. Called from the user-interface and the watchdog threads; no call
// waits for the engine or the web server to come up or go down.
#pragma once

#include <string>

// Where and how the engine runs: what the start-up learned, passed in whole so
// that the operations do not depend on who computed it.
struct EngineSite {
    std::string home;          // installation directory, no closing backslash
    bool win9xFamily = false;  // no service manager: always the program route
    bool serviceInstalled = false;
    std::string productName;    // also the engine's service name
    std::string webServerName;  // the web server's service name
    std::string appTitle;       // caption of the failure box
};

// The site as the running program sees it now.
EngineSite CurrentEngineSite();

// The program's own forms, on CurrentEngineSite().
void StartEngine();
bool StopEngine();
void RunWebServerCommand(const std::string &verb);
// Whether the engine runs, from the cheapest source still true (EngineWatch):
// what the tray menu's Start and Stop entries follow.
bool IsEngineRunningNow();

// Brings the engine up (service or program) and then the web server. A failure
// the user can act on is shown in a box without owner; returns when the box
// is closed. True when nothing was reported.
bool StartEngineAt(const EngineSite &site);

// Stops the engine (service or process) and then the web server. Reports
// nothing. False when the engine's stop is known to have failed: its process
// refused to end, or its service surely refused the stop (one that was not
// running included); true when it may have worked.
bool StopEngineAt(const EngineSite &site);

// Runs the web server program with the verb ("start" or "stop"), hidden; the
// launch result is not examined. Returns the command line that was run.
std::string RunWebServerCommandAt(const std::string &home, const std::string &serverName,
                                  const std::string &verb);

// Stops the web server, waits 2000 ms and starts it again; reports nothing.
// Without a service manager (Windows 95 family) it uses the program's own
// stop and start command lines instead.
void RestartWebServerAt(const EngineSite &site);

// The process name of the running engine, whatever the product is called.
extern const char kEngineProgramName[];
