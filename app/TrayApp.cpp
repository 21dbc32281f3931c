#include "app/TrayApp.h"

#include <cstdlib>

#include "alerts/MsgWnd.h"
#include "app/AlertWiring.h"
#include "app/ControlWiring.h"
#include "config/Branding.h"
#include "config/ConsoleConfig.h"
#include "config/Platform.h"
#include "config/ProductConfig.h"
#include "control/EngineCommands.h"
#include "control/EngineControl.h"
#include "control/Processes.h"
#include "control/ServiceControl.h"
#include "control/UpdateGuard.h"
#include "core/ProductState.h"
#include "res/resource.h"
#include "tray/MenuRules.h"
#include "tray/SystemTray.h"

namespace {

// The frame's command map. About passes through to the application object.
const win::CommandBinding<CMainFrame> kCommands[] = {
    {ID_START_ENGINE, &CMainFrame::OnStartEngine, &CMainFrame::OnUpdateMenuEntry},
    {ID_STOP_ENGINE, &CMainFrame::OnStopEngine, &CMainFrame::OnUpdateMenuEntry},
    {ID_WEB_CONSOLE, nullptr, &CMainFrame::OnUpdateMenuEntry},
    {ID_HELP_PAGES, nullptr, &CMainFrame::OnUpdateMenuEntry},
    {ID_RESTART_WEBSERVER, &CMainFrame::OnRestartWebServer, &CMainFrame::OnUpdateMenuEntry},
    {ID_TOGGLE_ALERTS, &CMainFrame::OnToggleAlerts, &CMainFrame::OnUpdateToggleAlerts},
    {ID_APP_ABOUT, nullptr, &CMainFrame::OnUpdateMenuEntry},
};

// What the entry's rule reads, taken at this moment; only what this entry
// needs, so an opening lists the processes for Start and Stop alone.
MenuFacts FactsFor(UINT id) {
    MenuFacts facts;
    facts.productName = productState.productName;
    facts.alertsEnabled = productState.alertsEnabled;
    if (id == ID_START_ENGINE || id == ID_STOP_ENGINE)
        facts.engineRunning = IsProcessRunning(kEngineProgramName, 1);
    if (id == ID_WEB_CONSOLE || id == ID_TOGGLE_ALERTS || id == ID_RESTART_WEBSERVER)
        facts.webConsoleInstalled = IsWebConsoleInstalled();
    return facts;
}

}  // namespace

CMainFrame::CMainFrame() {
    // Start-up sequence: each step runs to its end before the next.
    DetectPlatform();
    ReadBranding();
    productState.consolePort = "6060";
    ReadConfiguration();
    productState.serviceInstalled = EngineServiceExists();
    // One tray per desktop: a second copy leaves before it makes any window.
    if (IsOtherInstanceRunning(GetOwnExeName())) std::exit(0);
    productState.alertsEnabled = ReadAlertsSetting();
    productState.watchdogArmed = true;
    if (CheckInterruptedUpdate()) productState.watchdogArmed = false;
    // Without services the web server runs as a plain program started here.
    if (IsWindows9xFamily()) RunWebServerCommand("start");
    // A tray program must never compete with the user's work.
    SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
    // From here on the engine's messages are received and queued; they show
    // once the display loop runs.
    CreateAlertChannel();
}

int CMainFrame::OnCreate(CREATESTRUCTA *cs) {
    if (win::FrameWnd::OnCreate(cs) == -1) return -1;
    productState.browserCommand = FindDefaultBrowser();

    HICON icon = LoadIconA(win::ResourceInstance(), MAKEINTRESOURCEA(IDI_TRAY_RUNNING));
    if (!trayIcon.AddToTray(WM_TRAYICON_NOTIFY, productState.appTitle, icon, IDI_TRAY_RUNNING)) return -1;
    trayIcon.AttachPopup(&alertPopup);
    trayIcon.ChooseDefaultMenuItem(3, TRUE);
    trayIcon.ChangeIcon(IDI_TRAY_RUNNING);
    trayIcon.ChangeTip(productState.productName + " started.");

    // The popup takes the frame's previous small icon; the frame has none, so
    // the popup's title band shows no icon.
    HICON previous = reinterpret_cast<HICON>(Send(
        WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_POPUP)))));
    alertPopup.SetAlertIcon(previous);

    StartAlertDisplayThread();

    // The engine gets time to come up before the watchdog looks for it.
    Sleep(10000);
    StartWatchdogThread();

    ShowStartupNotice();
    return 0;
}

void CMainFrame::OnStartEngine() { RunTrayStartCommand(); }

void CMainFrame::OnStopEngine() { RunTrayStopCommand(); }

void CMainFrame::OnRestartWebServer() { RunTrayWebServerRestart(); }

void CMainFrame::OnToggleAlerts() { RunTrayAlertSwitch(Handle()); }

void CMainFrame::OnUpdateToggleAlerts(win::CmdUI &state) { OnUpdateMenuEntry(state); }

void CMainFrame::OnUpdateMenuEntry(win::CmdUI &state) {
    MenuEntryState entry;
    if (!DecideMenuEntry(state.Id(), FactsFor(state.Id()), entry)) return;
    state.SetText(entry.label);
    state.Enable(entry.enabled);
}

bool CMainFrame::UpdateCommand(UINT id, win::CmdUI &state) {
    return win::UpdateFromMap(this, kCommands, id, state);
}

bool CMainFrame::ExecuteCommand(UINT id) { return win::ExecuteFromMap(this, kCommands, id); }

CTrayApp::CTrayApp() : win::App(IDS_APP_TITLE) {}

bool CTrayApp::InitInstance() {
    auto *frame = new CMainFrame;  // lives until the process ends
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr)) return false;
    SetMainFrame(frame);
    return true;
}
