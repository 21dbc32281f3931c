#include "control/EngineControl.h"

#include <windows.h>

#include "control/EngineLaunch.h"
#include "control/Processes.h"
#include "control/ServiceControl.h"
#include "control/ServiceErrors.h"
#include "core/LockRanks.h"
#include "win/Locks.h"
#include "win/MessageBoxes.h"

const char kEngineProgramName[] = "Brimvault.exe";

namespace {

// Serialises the engine's start and stop: the user-interface thread and the
// watchdog both start it, and the is-running test and the launch must be one
// step, or overlapping starts launch two engines. Never destroyed: the
// watchdog may still use it while the program ends.
win::CriticalSectionLock &EngineLock() {
    static win::CriticalSectionLock *lock = new win::CriticalSectionLock(lockrank::kEngine, "EngineLock");
    return *lock;
}

// The program route serves where there is no service manager or no service.
bool UsesProgramRoute(const EngineSite &site) { return site.win9xFamily || !site.serviceInstalled; }

LaunchVerdict LaunchEngineProgram(const EngineSite &site) {
    UINT result = WinExec(EngineCommandLine(site.home).c_str(), SW_HIDE);
    return JudgeEngineLaunch(result, site.productName, site.home);
}

// The start itself; the caller shows a failure.
void StartEngineLocked(const EngineSite &site, bool &failed, std::string &errorText) {
    win::ScopedLock hold(&EngineLock());
    if (UsesProgramRoute(site)) {
        if (!IsProcessRunning(kEngineProgramName, 1, site.win9xFamily)) {
            LaunchVerdict verdict = LaunchEngineProgram(site);
            failed = verdict.failed;
            errorText = verdict.errorText;
        }
        RunWebServerCommandAt(site.home, site.webServerName, "start");
    } else {
        if (ServiceExists(site.productName)) {
            failed = !StartNamedService(site.productName, errorText);
        } else {
            // The service went away since start-up: fall back to the program.
            LaunchVerdict verdict = LaunchEngineProgram(site);
            failed = verdict.failed;
            errorText = verdict.errorText;
        }
        std::string scratch;
        StartNamedService(site.webServerName, scratch);
    }
}

}  // namespace

std::string RunWebServerCommandAt(const std::string &home, const std::string &serverName,
                                  const std::string &verb) {
    std::string commandLine = WebServerCommandLine(home, serverName, verb);
    WinExec(commandLine.c_str(), SW_HIDE);
    return commandLine;
}

bool StartEngineAt(const EngineSite &site) {
    bool failed = false;
    std::string errorText;
    StartEngineLocked(site, failed, errorText);
    // The box is shown outside the lock: a start or stop elsewhere must not
    // wait for the user.
    if (failed)
        win::OwnerlessMessageBox(EngineStartFailureText(site.productName, errorText), site.appTitle, MB_OK);
    return !failed;
}

bool StopEngineAt(const EngineSite &site) {
    win::ScopedLock hold(&EngineLock());
    if (UsesProgramRoute(site)) {
        const EndOutcome ended = EndProcessByName(kEngineProgramName, site.win9xFamily);
        RunWebServerCommandAt(site.home, site.webServerName, "stop");
        return ended != EndOutcome::Refused;
    }
    std::string scratch;
    bool mayHaveStopped = true;
    if (ServiceExists(site.productName)) {
        DWORD error = ERROR_SUCCESS;
        if (!StopNamedService(site.productName, scratch, error))
            mayHaveStopped = !StopRequestSurelyFailed(error);
    } else {
        mayHaveStopped = EndProcessByName(kEngineProgramName, site.win9xFamily) != EndOutcome::Refused;
    }
    StopNamedService(site.webServerName, scratch);
    return mayHaveStopped;
}

void RestartWebServerAt(const EngineSite &site) {
    if (site.win9xFamily) {
        RunWebServerCommandAt(site.home, site.webServerName, "stop");
        Sleep(2000);
        RunWebServerCommandAt(site.home, site.webServerName, "start");
        return;
    }
    std::string scratch;
    StopNamedService(site.webServerName, scratch);
    Sleep(2000);
    StartNamedService(site.webServerName, scratch);
}
