// The application object and the hidden main frame.
#pragma once

#include "win/App.h"
#include "win/FrameWnd.h"

class CMainFrame : public win::FrameWnd {
public:
    // Runs the start-up sequence; may end the process.
    CMainFrame();
    ~CMainFrame() override {}

protected:
    int OnCreate(CREATESTRUCTA *cs) override;
    bool UpdateCommand(UINT id, win::CmdUI &state) override;
    bool ExecuteCommand(UINT id) override;
};

class CTrayApp : public win::App {
public:
    CTrayApp();
    bool InitInstance() override;
};
