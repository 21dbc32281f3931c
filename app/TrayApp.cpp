#include "app/TrayApp.h"

#include <memory>

#include "alerts/HistoryWnd.h"
#include "alerts/MessageLog.h"
#include "alerts/MessageRecorder.h"
#include "alerts/MsgWnd.h"
#include "app/AlertWiring.h"
#include "app/ControlWiring.h"
#include "config/Branding.h"
#include "config/ConsoleConfig.h"
#include "config/Platform.h"
#include "config/ProductConfig.h"
#include "console/ConsoleCommands.h"
#include "control/EngineCommands.h"
#include "control/EngineControl.h"
#include "control/ServiceControl.h"
#include "control/SingleInstance.h"
#include "control/UpdateGuard.h"
#include "control/Watchdog.h"
#include "core/LockRanks.h"
#include "core/ProductState.h"
#include "core/Texts.h"
#include "res/resource.h"
#include "tray/MenuCommand.h"
#include "tray/SystemTray.h"
#include "win/LockOrder.h"
#include "win/Shutdown.h"

namespace {

// How long the end of the program waits for its worker threads.
constexpr DWORD kWorkerStopTimeoutMs = 500;

// The engine's grace (kEngineGraceMs) is a timer of the frame, so that the
// icon answers meanwhile.
constexpr UINT_PTR kEngineGraceTimer = 1;

// The frame's command map. About passes through to the application object.
const win::CommandBinding<CMainFrame> kCommands[] = {
    {ID_START_ENGINE, &CMainFrame::OnStartEngine, &CMainFrame::OnUpdateMenuEntry},
    {ID_STOP_ENGINE, &CMainFrame::OnStopEngine, &CMainFrame::OnUpdateMenuEntry},
    {ID_WEB_CONSOLE, &CMainFrame::OpenWebConsole, &CMainFrame::OnUpdateMenuEntry},
    {ID_HELP_PAGES, &CMainFrame::OpenHelp, &CMainFrame::OnUpdateMenuEntry},
    {ID_RESTART_WEBSERVER, &CMainFrame::OnRestartWebServer, &CMainFrame::OnUpdateMenuEntry},
    {ID_TOGGLE_ALERTS, &CMainFrame::OnToggleAlerts, &CMainFrame::OnUpdateToggleAlerts},
    {ID_APP_ABOUT, nullptr, &CMainFrame::OnUpdateMenuEntry},
    {ID_RECENT_MESSAGES, &CMainFrame::OnRecentMessages, &CMainFrame::OnUpdateMenuEntry},
};

// The application object's own command map.
const win::CommandBinding<CTrayApp> kAppCommands[] = {
    {ID_APP_ABOUT, &CTrayApp::ShowAbout, nullptr},
};

// What the entry's rule reads, taken at this moment; only what this entry
// needs, so an opening lists the processes for Start and Stop alone.
MenuFacts FactsFor(UINT id) {
    MenuFacts facts;
    facts.productName = productState.productName;
    facts.alertsEnabled = productState.alertsEnabled;
    if (id == ID_RECENT_MESSAGES) facts.unseenMessages = messageRecorder.UnseenCount();
    if (id == ID_START_ENGINE || id == ID_STOP_ENGINE) facts.engineRunning = IsEngineRunningNow();
    if (id == ID_WEB_CONSOLE || id == ID_TOGGLE_ALERTS || id == ID_RESTART_WEBSERVER)
        facts.webConsoleInstalled = IsWebConsoleInstalled();
    return facts;
}

}  // namespace

CMainFrame::CMainFrame() {
    // Start-up sequence: each step runs to its end before the next.
    DetectPlatform();
    ReadBranding();
    // Messages are kept from the first one on, in the branded product's folder.
    messageRecorder.SetLog(std::make_unique<MessageLogFile>(MessageLogFolder(productState.productName)));
    productState.consolePort = "6060";
    ReadConfiguration();
    productState.serviceInstalled = EngineServiceExists();
    // One tray per machine: a second copy leaves before it makes any window.
    if (TakeSingleInstanceLock(GetOwnExeName(), !IsWindows9xFamily()) ==
        SingleInstanceOutcome::AnotherCopyHolds)
        ExitProcess(0);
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
    // A shell that refuses the icon at first (logon) gets it later; the grace
    // counts from the icon. With no shell after the limit the program ends.
    trayIcon.OnIconAdd([this] { StartTimer(kEngineGraceTimer, kEngineGraceMs); }, [this] { Destroy(); });
    if (!trayIcon.AddToTray(WM_TRAYICON_NOTIFY, productState.appTitle, icon, IDI_TRAY_RUNNING)) return -1;
    trayIcon.AttachPopup(&alertPopup);
    trayIcon.ChooseDefaultMenuItem(3, TRUE);
    trayIcon.ChangeIcon(IDI_TRAY_RUNNING);
    trayIcon.ChangeTip(Text(IDS_TIP_STARTED, {productState.productName}));
    WatchUnseenMessages(trayIcon);

    // The popup takes the frame's previous small icon; the frame has none, so
    // the popup's title band shows no icon.
    HICON previous = reinterpret_cast<HICON>(Send(
        WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_POPUP)))));
    alertPopup.SetAlertIcon(previous);

    StartAlertDisplayThread();
    return 0;
}

bool CMainFrame::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT &result) {
    if (msg == WM_TIMER && wp == kEngineGraceTimer) {
        StopTimer(kEngineGraceTimer);
        StartWatchdogThread();
        ShowStartupNotice();
        result = 0;
        return true;
    }
    return win::FrameWnd::OnMessage(msg, wp, lp, result);
}

void CMainFrame::OnStartEngine() { RunTrayStartCommand(); }

void CMainFrame::OnStopEngine() { RunTrayStopCommand(); }

void CMainFrame::OnRestartWebServer() { RunTrayWebServerRestart(); }

void CMainFrame::OpenWebConsole() { ::OpenWebConsole(Handle()); }

void CMainFrame::OpenHelp() { ::OpenHelp(); }

void CMainFrame::OnToggleAlerts() { RunTrayAlertSwitch(Handle()); }

void CMainFrame::OnUpdateToggleAlerts(win::CmdUI &state) { OnUpdateMenuEntry(state); }

void CMainFrame::OnRecentMessages() { historyWindow.Open(); }

void CMainFrame::OnUpdateMenuEntry(win::CmdUI &state) { UpdateTrayMenuCommand(state, FactsFor(state.Id())); }

bool CMainFrame::UpdateCommand(UINT id, win::CmdUI &state) {
    return win::UpdateFromMap(this, kCommands, id, state);
}

bool CMainFrame::ExecuteCommand(UINT id) { return win::ExecuteFromMap(this, kCommands, id); }

CTrayApp::CTrayApp() : win::App(IDS_APP_TITLE) {}

int CTrayApp::ExitInstance(int loopCode) {
    // The threads wait on the end signal; one still busy (a box the user has
    // not answered) is cut off when the process ends.
    win::StopWorkerThreads(kWorkerStopTimeoutMs);
    trayIcon.RemoveFromTray();
    return loopCode;
}

bool CTrayApp::InitInstance() {
    win::NoteUserInterfaceThread(lockrank::kHeldAcrossWaits);
    // Every text the user reads from here on is the resource of the user's
    // display language; no worker thread runs yet.
    UseTextSource(&win::LoadResourceString);
    auto *frame = new CMainFrame;  // lives until the process ends
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr)) return false;
    SetMainFrame(frame);
    return true;
}

void CTrayApp::ShowAbout() { ShowAboutBox(); }

bool CTrayApp::ExecuteCommand(UINT id) { return win::ExecuteFromMap(this, kAppCommands, id); }
