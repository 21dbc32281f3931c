// The application object and the hidden main frame.
#pragma once

#include "win/App.h"
#include "win/FrameWnd.h"

class CMainFrame : public win::FrameWnd {
public:
    // Runs the start-up sequence; may end the process.
    CMainFrame();
    ~CMainFrame() override {}

    // Command handlers of the tray menu.
    void OnStartEngine();
    void OnStopEngine();
    void OnRestartWebServer();
    void OpenWebConsole();
    void OpenHelp();
    void OnToggleAlerts();
    void OnUpdateToggleAlerts(win::CmdUI &state);
    void OnRecentMessages();
    // Labels and enables one entry of the tray menu; asked again before its
    // command runs.
    void OnUpdateMenuEntry(win::CmdUI &state);

protected:
    int OnCreate(CREATESTRUCTA *cs) override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT &result) override;
    bool UpdateCommand(UINT id, win::CmdUI &state) override;
    bool ExecuteCommand(UINT id) override;
};

class CTrayApp : public win::App {
public:
    CTrayApp();
    bool InitInstance() override;
    // Stops the worker threads and takes the icon out.
    int ExitInstance(int loopCode) override;

    // The About command, which the main frame passes on.
    void ShowAbout();

protected:
    bool ExecuteCommand(UINT id) override;
};
