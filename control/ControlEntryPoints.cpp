// The control operations as the running program uses them: on the product
// state and the platform as detected.
#include <windows.h>

#include "config/Platform.h"
#include "control/EngineControl.h"
#include "control/EngineWatch.h"
#include "control/Processes.h"
#include "control/ServiceControl.h"
#include "control/UpdateGuard.h"
#include "core/ProductState.h"

EngineSite CurrentEngineSite() {
    EngineSite site;
    site.home = GetHomeDirectory();
    site.win9xFamily = IsWindows9xFamily();
    site.serviceInstalled = productState.serviceInstalled;
    site.productName = productState.productName;
    site.webServerName = productState.webServerServiceName;
    site.appTitle = productState.appTitle;
    return site;
}

bool IsProcessRunning(const std::string &exeName, int count) {
    return IsProcessRunning(exeName, count, IsWindows9xFamily());
}

void KillProcessByName(const std::string &exeName) { KillProcessByName(exeName, IsWindows9xFamily()); }

bool IsEngineRunningNow() {
    static EngineWatch *watch = new EngineWatch;  // lives until the process ends
    EngineQuery query;
    query.exeName = kEngineProgramName;
    query.win9xFamily = IsWindows9xFamily();
    // The route the start and stop commands take.
    query.serviceRoute = !query.win9xFamily && productState.serviceInstalled;
    query.serviceName = productState.productName;
    return watch->IsEngineRunning(query);
}

void StartEngine() {
    // The service may have come or gone since start-up; the route follows
    // what start-up recorded, and the service route checks again itself.
    StartEngineAt(CurrentEngineSite());
}

bool StopEngine() { return StopEngineAt(CurrentEngineSite()); }

void RunWebServerCommand(const std::string &verb) {
    RunWebServerCommandAt(GetHomeDirectory(), productState.webServerServiceName, verb);
}

bool CheckInterruptedUpdate() {
    UpdateGuardVerdict verdict = JudgeInterruptedUpdate(GetHomeDirectory(), IsWindows9xFamily());
    // Nothing of ours may run beside the installer: no message, no icon.
    if (verdict == UpdateGuardVerdict::InstallerRunning) ExitProcess(0);
    return verdict == UpdateGuardVerdict::StartDisarmed;
}
