#include "app/TrayApp.h"

#include "res/resource.h"

CMainFrame::CMainFrame() {}

int CMainFrame::OnCreate(CREATESTRUCTA *) { return 0; }

bool CMainFrame::UpdateCommand(UINT, win::CmdUI &) { return false; }

bool CMainFrame::ExecuteCommand(UINT) { return false; }

CTrayApp::CTrayApp() : win::App(IDS_APP_TITLE) {}

bool CTrayApp::InitInstance() {
    auto *frame = new CMainFrame;  // lives until the process ends
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr)) return false;
    SetMainFrame(frame);
    return true;
}
