// Command lines of the engine and the web server, and the judgement of a
// launch result. Pure.
#pragma once

#include <string>

#include "win/CommandLine.h"

// The engine program's command line: the program's path, quoted so that a
// home under "C:\Program Files" cannot run "C:\Program.exe" in its place.
std::string EngineCommandLine(const std::string &home);

// The web server program's command line for a verb ("start" or "stop"):
//   "{home}\apache\Apache.exe"  -n {name} -k {verb}
// with two blanks before -n and the name quoted when it needs it.
std::string WebServerCommandLine(const std::string &home, const std::string &serverName,
                                 const std::string &verb);

struct LaunchVerdict {
    bool failed = false;    // the user is told
    std::string errorText;  // what to tell; empty when not failed
};

// What a launch result of the engine program means for the user. Results
// above 31 are a started program; results the user can act on (0, 2, 3, 11)
// fail with a text; the other failures are left to the watchdog's next pass.
LaunchVerdict JudgeEngineLaunch(unsigned launchResult, const std::string &productName,
                                const std::string &home);

// The text of the failure box of an engine start.
std::string EngineStartFailureText(const std::string &productName, const std::string &errorText);
