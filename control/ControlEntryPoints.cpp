// The control operations as the running program uses them: on the product
// state, the platform as detected, the tray icon and the real message boxes.
#include <windows.h>

#include "app/MessageBoxes.h"
#include "app/ProductState.h"
#include "config/Platform.h"
#include "control/EngineCommands.h"
#include "control/EngineControl.h"
#include "control/Processes.h"
#include "control/ServiceControl.h"
#include "control/UpdateGuard.h"
#include "control/Watchdog.h"
#include "control/WatchdogThread.h"
#include "tray/SystemTray.h"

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

bool IsOtherInstanceRunning(const std::string &exeName) {
    return IsOtherInstanceRunning(exeName, IsWindows9xFamily());
}

bool IsProcessRunning(const std::string &exeName, int count) {
    return IsProcessRunning(exeName, count, IsWindows9xFamily());
}

void KillProcessByName(const std::string &exeName) { KillProcessByName(exeName, IsWindows9xFamily()); }

void StartEngine() {
    // The service may have come or gone since start-up; the route follows
    // what start-up recorded, and the service route checks again itself.
    StartEngineAt(CurrentEngineSite());
}

void StopEngine() { StopEngineAt(CurrentEngineSite()); }

void RunWebServerCommand(const std::string &verb) {
    RunWebServerCommandAt(GetHomeDirectory(), productState.webServerServiceName, verb);
}

bool CheckInterruptedUpdate() {
    UpdateGuardVerdict verdict = JudgeInterruptedUpdate(GetHomeDirectory(), IsWindows9xFamily());
    // Nothing of ours may run beside the installer: no message, no icon.
    if (verdict == UpdateGuardVerdict::InstallerRunning) ExitProcess(0);
    return verdict == UpdateGuardVerdict::StartDisarmed;
}

namespace {

class TrayCommandHost : public EngineCommandHost {
public:
    void SetTip(const std::string &text) override { trayIcon.ChangeTip(text); }
    void SetIcon(unsigned iconResource) override { trayIcon.ChangeIcon(iconResource); }
    void StartEngine() override { ::StartEngine(); }
    void StopEngine() override { ::StopEngine(); }
    bool ConfirmStop(const std::string &question) override {
        return OwnerlessMessageBox(question, productState.appTitle, MB_YESNO) != IDNO;
    }
};

class TrayWatchdogHost : public WatchdogHost {
public:
    bool IsEngineRunning() override { return IsProcessRunning(kEngineProgramName, 1); }
    bool IsWebServerRunning() override { return IsServiceRunning(productState.webServerServiceName); }
    void StartWebServer() override {
        std::string scratch;
        StartNamedService(productState.webServerServiceName, scratch);
    }
    void StartEngine() override { ::StartEngine(); }
    void SetTip(const std::string &text) override { trayIcon.ChangeTip(text); }
    void SetIcon(unsigned iconResource) override { trayIcon.ChangeIcon(iconResource); }
    WatchdogAnswer Ask(const std::string &question) override {
        int answer = TimedMessageBox(nullptr, question, productState.appTitle, MB_YESNO | MB_ICONQUESTION,
                                     kWatchdogPromptTimeoutMs, 0);
        if (answer == IDYES) return WatchdogAnswer::Yes;
        if (answer == IDNO) return WatchdogAnswer::No;
        return WatchdogAnswer::TimedOut;
    }
    void Wait(unsigned milliseconds) override { Sleep(milliseconds); }
};

}  // namespace

void OnStartEngine() {
    TrayCommandHost host;
    RunStartCommand(host, productState.productName, productState.watchdogArmed);
}

void OnStopEngine() {
    TrayCommandHost host;
    RunStopCommand(host, productState.productName, productState.watchdogArmed);
}

void OnRestartWebServer() { RestartWebServerAt(CurrentEngineSite()); }

DWORD WINAPI WatchdogThreadProc(LPVOID) {
    TrayWatchdogHost host;
    bool firstPass = true;  // a missing engine at start-up is restarted without asking
    for (;;) RunWatchdogPass(host, productState.watchdogArmed, firstPass, productState.productName);
}

bool StartWatchdogThread() {
    HANDLE thread = CreateThread(nullptr, 0, WatchdogThreadProc, nullptr, 0, nullptr);
    if (thread == nullptr) return false;
    CloseHandle(thread);
    return true;
}
