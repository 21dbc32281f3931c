#include "app/TrayApp.h"

#include "alerts/MsgWnd.h"
#include "app/ProductState.h"
#include "config/Branding.h"
#include "config/ConsoleConfig.h"
#include "config/Platform.h"
#include "config/ProductConfig.h"
#include "res/resource.h"
#include "tray/SystemTray.h"

namespace {

// The frame's command map. Handlers of commands that are still to come are
// bound by the subsystems that carry them out.
const win::CommandBinding<CMainFrame> kCommands[] = {
    {0, nullptr, nullptr},
};

}  // namespace

CMainFrame::CMainFrame() {
    // Start-up sequence: each step runs to its end before the next.
    DetectPlatform();
    ReadBranding();
    productState.consolePort = "6060";
    ReadConfiguration();
    productState.alertsEnabled = ReadAlertsSetting();
    // A tray program must never compete with the user's work.
    SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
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

    ShowStartupNotice();
    return 0;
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
