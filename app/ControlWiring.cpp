/*
 * Connects the start and stop commands and the watchdog to the engine, the web server, the tray
 * icon and the message boxes. Each run builds a host on its own stack and passes it, with flags
 * from the product state, to the control code, which calls back through the host. Tip and icon
 * changes from both hosts go through the same two helpers, so they are made on the user-interface
 * thread.
 */
#include "app/ControlWiring.h"

#include "control/EngineCommands.h"
#include "control/EngineControl.h"
#include "control/Processes.h"
#include "control/ServiceControl.h"
#include "control/Watchdog.h"
#include "core/ProductState.h"
#include "tray/SystemTray.h"
#include "win/MessageBoxes.h"
#include "win/Shutdown.h"
#include "win/UiThread.h"

namespace {

// The icon is the user-interface thread's: the watchdog hands its changes
// over, and a command of the menu, already there, makes them at once.
void SetTrayTip(const std::string &text) {
    // The text is captured by value, so the closure stays valid after the caller's string is gone.
    win::RunOnUserInterfaceThread([text] { trayIcon.ChangeTip(text); });
}

void SetTrayIcon(unsigned iconResource) {
    win::RunOnUserInterfaceThread([iconResource] { trayIcon.ChangeIcon(iconResource); });
}

class TrayCommandHost : public EngineCommandHost {
public:
    void SetTip(const std::string &text) override { SetTrayTip(text); }
    void SetIcon(unsigned iconResource) override { SetTrayIcon(iconResource); }
    // The leading :: picks the global function; without it the method would call itself.
    void StartEngine() override { ::StartEngine(); }
    bool StopEngine() override { return ::StopEngine(); }
    bool ConfirmStop(const std::string &question) override {
        return win::OwnerlessMessageBox(question, productState.appTitle, MB_YESNO) != IDNO;
    }
    // Milliseconds since system start, wrapping to 0 after about 49.7 days; an unsigned
    // subtraction still gives the right span across one wrap.
    std::uint32_t Now() override { return GetTickCount(); }
};

class TrayWatchdogHost : public WatchdogHost {
public:
    bool IsEngineRunning() override { return IsProcessRunning(kEngineProgramName, 1); }
    bool IsWebServerRunning() override { return IsServiceRunning(productState.webServerServiceName); }
    void StartWebServer() override {
        std::string scratch;
        // The string only satisfies the call; nothing reads it afterwards.
        StartNamedService(productState.webServerServiceName, scratch);
    }
    void StartEngine() override { ::StartEngine(); }
    void SetTip(const std::string &text) override { SetTrayTip(text); }
    void SetIcon(unsigned iconResource) override { SetTrayIcon(iconResource); }
    WatchdogAnswer Ask(const std::string &question) override {
        // The final 0 is the result when time runs out. It equals neither IDYES nor IDNO, so it
        // falls through to TimedOut.
        int answer = win::TimedMessageBox(nullptr, question, productState.appTitle,
                                          MB_YESNO | MB_ICONQUESTION, kWatchdogPromptTimeoutMs, 0);
        if (answer == IDYES) return WatchdogAnswer::Yes;
        if (answer == IDNO) return WatchdogAnswer::No;
        return WatchdogAnswer::TimedOut;
    }
    bool Wait(unsigned milliseconds) override { return win::SleepUnlessShutdown(milliseconds); }
    std::uint32_t Now() override { return GetTickCount(); }
    // Its passes are the engine's alone: held popups are the display loop's
    // own to look at again (alerts/AlertDisplay.h).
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

// The site is looked up anew for each command.
void RunTrayWebServerRestart() { RestartWebServerAt(CurrentEngineSite()); }

DWORD WINAPI WatchdogThreadProc(LPVOID) {
    TrayWatchdogHost host;
    RunWatchdog(host, ProductWatchdogFlags(), productState.productName);
    return 0;
}

bool StartWatchdogThread() { return win::StartWorkerThread(WatchdogThreadProc, nullptr); }
