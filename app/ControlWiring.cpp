#include "app/ControlWiring.h"

#include "control/EngineCommands.h"
#include "control/EngineControl.h"
#include "control/Processes.h"
#include "control/ServiceControl.h"
#include "control/Watchdog.h"
#include "core/ProductState.h"
#include "tray/SystemTray.h"
#include "win/MessageBoxes.h"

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

void RunTrayStartCommand() {
    TrayCommandHost host;
    RunStartCommand(host, productState.productName, productState.watchdogArmed);
}

void RunTrayStopCommand() {
    TrayCommandHost host;
    RunStopCommand(host, productState.productName, productState.watchdogArmed);
}

void RunTrayWebServerRestart() { RestartWebServerAt(CurrentEngineSite()); }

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
