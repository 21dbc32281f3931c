#include "console/ConsoleCommands.h"

#include <winsock2.h>
#include <shellapi.h>

#include <string>

#include "config/Platform.h"
#include "config/ProductConfig.h"
#include "console/BrowserRules.h"
#include "console/WebConsoleLauncher.h"
#include "control/EngineControl.h"
#include "control/Processes.h"
#include "core/ProductState.h"
#include "res/resource.h"
#include "win/App.h"
#include "win/Com.h"
#include "win/Dialog.h"
#include "win/SystemLibrary.h"

namespace {

// The sockets library serves this one question, asked only when the web
// console opens: loaded then rather than mapped for the whole day.
std::string LocalHostName() {
    static win::LazySystemLibrary *sockets = new win::LazySystemLibrary("ws2_32.dll");
    auto startup = sockets->Find<decltype(&WSAStartup)>("WSAStartup");
    auto hostName = sockets->Find<decltype(&gethostname)>("gethostname");
    auto cleanup = sockets->Find<decltype(&WSACleanup)>("WSACleanup");
    if (startup == nullptr || hostName == nullptr || cleanup == nullptr) return std::string();
    WSADATA data;
    if (startup(MAKEWORD(1, 1), &data) != 0) return std::string();
    char name[256] = {};
    hostName(name, 255);
    cleanup();
    return name;
}

}  // namespace

// The shell may hand an address to a handler that needs COM on this thread.
void OpenThroughShell(const std::string &target, ShellExecuteFunction execute) {
    win::ComApartment com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    // A failure shows nothing, as a failed launch does. The apartment ends
    // when this returns, so the shell must have handed the target over by
    // then, also to a handler it starts asynchronously.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = "open";
    info.lpFile = target.c_str();
    info.nShow = SW_SHOWMAXIMIZED;
    execute(&info);
}

namespace {

void TellNotOpened(HWND owner, const std::string &why) {
    MessageBoxA(owner, why.c_str(), productState.appTitle.c_str(), MB_OK | MB_ICONWARNING);
}

// The browser's program when one is known, otherwise the shell's handler; a
// target that neither may open is told of in a box owned by `owner`.
void OpenInBrowser(const std::string &target, bool ownFile, HWND owner) {
    const BrowserLaunch launch = PlanBrowserLaunch(productState.browserCommand, target, ownFile);
    switch (launch.route) {
        case BrowserRoute::CommandLine:
            WinExec(launch.text.c_str(), SW_SHOWMAXIMIZED);
            break;
        case BrowserRoute::Shell:
            OpenThroughShell(launch.text);
            break;
        case BrowserRoute::Nothing:
            TellNotOpened(owner, launch.refusal);
            break;
    }
}

class TrayConsoleHost : public WebConsoleHost {
public:
    explicit TrayConsoleHost(HWND owner) : owner_(owner) {}

    bool IsEngineRunning() override { return IsProcessRunning(kEngineProgramName, 1); }
    StartAnswer AskToStartEngine(const std::string &question) override {
        switch (MessageBoxA(owner_, question.c_str(), productState.appTitle.c_str(), MB_YESNOCANCEL)) {
            case IDYES:
                return StartAnswer::Yes;
            case IDNO:
                return StartAnswer::No;
            default:
                return StartAnswer::Cancel;
        }
    }
    void StartEngine() override { ::StartEngine(); }
    void Wait(unsigned milliseconds) override { Sleep(milliseconds); }
    ConsoleSettings ReadConsoleSettings() override {
        ReadConfiguration();
        return {productState.consoleProtocol, productState.consolePort, productState.httpsPort};
    }
    std::string HostName() override { return LocalHostName(); }
    void OpenAddress(const std::string &address) override { OpenInBrowser(address, false, owner_); }
    void TellNotOpened(const std::string &why) override { ::TellNotOpened(owner_, why); }

private:
    HWND owner_;
};

}  // namespace

void OpenWebConsole(HWND owner) {
    TrayConsoleHost host(owner);
    RunWebConsoleLauncher(host, productState.productName);
}

void OpenHelp() {
    const HWND owner = win::App::Current() != nullptr ? win::App::Current()->MainWindow() : nullptr;
    if (productState.helpUrl.empty()) {
        OpenInBrowser(LocalHelpIndex(GetHomeDirectory()), true, owner);
    } else {
        OpenInBrowser(productState.helpUrl, false, owner);
    }
}

void ShowAboutBox() {
    win::Dialog about(IDD_ABOUTBOX);
    about.DoModal();
}
