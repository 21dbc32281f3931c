// The application object: one per process. It runs InitInstance and then the
// message loop of the user-interface thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "win/Command.h"

namespace win {

class FrameWnd;

class App : public CommandTarget {
public:
    // nameResource: string resource that names the application when no name
    // is given.
    explicit App(UINT nameResource);
    ~App() override;
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    static App *Current();

    // False ends the program before the message loop.
    virtual bool InitInstance() = 0;

    // Runs after the message loop has ended; returns the exit code.
    virtual int ExitInstance(int loopCode) { return loopCode; }

    // Runs InitInstance, the message loop and ExitInstance; returns the exit
    // code.
    int Run();
    // The message loop alone: until WM_QUIT.
    int RunMessageLoop();

    const std::string &Name() const { return name_; }
    FrameWnd *MainFrame() const { return mainFrame_; }
    void SetMainFrame(FrameWnd *frame) { mainFrame_ = frame; }
    // The main frame's window, or null.
    HWND MainWindow() const;

    // Top-level windows with controls whose keys the dialog manager handles
    // while the loop runs (Tab between controls, Escape as Cancel), as in a
    // dialog box. A window removes itself before it is destroyed.
    void AddDialogKeysWindow(HWND window);
    void RemoveDialogKeysWindow(HWND window);
    // True when a message was taken as such a key; the loop then drops it.
    bool TakeDialogKey(MSG &msg);

private:
    UINT nameResource_;
    std::string name_;
    FrameWnd *mainFrame_ = nullptr;
    std::vector<HWND> dialogKeysWindows_;  // user-interface thread only
};

// Loads a string resource of the program; empty when there is none.
std::string LoadResourceString(UINT id);

}  // namespace win
