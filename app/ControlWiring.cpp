#include "app/ControlWiring.h"

#include "alerts/AlertChannel.h"
#include "control/EngineCommands.h"
#include "control/EngineControl.h"
#include "control/Processes.h"
#include "control/ServiceControl.h"
#include "control/Watchdog.h"
#include "core/ProductState.h"
#include "tray/SystemTray.h"
#include "win/MessageBoxes.h"
#include "win/Shutdown.h"

namespace {

class TrayCommandHost : public EngineCommandHost {
public:
    void SetTip(const std::string &text) override { trayIcon.ChangeTip(text); }
    void SetIcon(unsigned iconResource) override { trayIcon.ChangeIcon(iconResource); }
    void StartEngine() override { ::StartEngine(); }
    bool StopEngine() override { return ::StopEngine(); }
    bool ConfirmStop(const std::string &question) override {
        return win::OwnerlessMessageBox(question, productState.appTitle, MB_YESNO) != IDNO;
    }
    std::uint32_t Now() override { return GetTickCount(); }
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
        int answer = win::TimedMessageBox(nullptr, question, productState.appTitle,
                                          MB_YESNO | MB_ICONQUESTION, kWatchdogPromptTimeoutMs, 0);
        if (answer == IDYES) return WatchdogAnswer::Yes;
        if (answer == IDNO) return WatchdogAnswer::No;
        return WatchdogAnswer::TimedOut;
    }
    bool Wait(unsigned milliseconds) override { return win::SleepUnlessShutdown(milliseconds); }
    std::uint32_t Now() override { return GetTickCount(); }
    // Popups held back while the user must not be disturbed get a look at
    // every pass: no timer of their own.
    void PassOver() override {
        if (productState.alertChannel != nullptr) productState.alertChannel->LookAtHeldAlerts();
    }
};

WatchdogFlags ProductWatchdogFlags() {
    return WatchdogFlags{productState.watchdogArmed, productState.watchdogHeldByStop,
                         productState.watchdogHeldSince};
}

}  // namespace

void RunTrayStartCommand() {
    TrayCommandHost host;
    RunStartCommand(host, productState.productName, ProductWatchdogFlags());
}

void RunTrayStopCommand() {
    TrayCommandHost host;
    RunStopCommand(host, productState.productName, ProductWatchdogFlags());
}

void RunTrayWebServerRestart() { RestartWebServerAt(CurrentEngineSite()); }

DWORD WINAPI WatchdogThreadProc(LPVOID) {
    TrayWatchdogHost host;
    RunWatchdog(host, ProductWatchdogFlags(), productState.productName);
    return 0;
}

bool StartWatchdogThread() { return win::StartWorkerThread(WatchdogThreadProc, nullptr); }
