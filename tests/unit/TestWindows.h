// Shared by the in-process window tests: a message pump with a deadline, a
// test application object and a frame that records the commands it runs.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "res/resource.h"
#include "win/App.h"
#include "win/FrameWnd.h"

namespace testwin {

// Dispatches this thread's messages until the condition holds or the time is
// up. Conditions may depend on other threads, so the queue wait is short.
inline bool PumpUntil(const std::function<bool()> &condition, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (condition()) return true;
        DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

class TestApp : public win::App {
public:
    TestApp() : win::App(IDS_APP_TITLE) {}
    bool InitInstance() override { return true; }
    bool UpdateCommand(UINT id, win::CmdUI &) override { return id == ID_APP_ABOUT; }
    bool ExecuteCommand(UINT id) override {
        if (id != ID_APP_ABOUT) return false;
        executed.push_back(id);
        return true;
    }
    std::vector<UINT> executed;
};

// A frame bound to the tray menu's commands; each command's state is the
// test's to set.
class RecordingFrame : public win::FrameWnd {
public:
    bool UpdateCommand(UINT id, win::CmdUI &state) override {
        if (id == ID_APP_ABOUT) return false;  // passes through to the application
        ++updates;
        state.SetText("Label " + std::to_string(id));
        state.Enable(enabled);
        return true;
    }
    bool ExecuteCommand(UINT id) override {
        if (id == ID_APP_ABOUT) return false;
        executed.push_back(id);
        // A command that holds the thread, as starting a browser can.
        if (blockMs > 0) Sleep(blockMs);
        // The state changes once the first command ran, as the system can.
        if (disableAfterRun) enabled = false;
        return true;
    }

    bool enabled = true;
    bool disableAfterRun = false;
    DWORD blockMs = 0;
    // Leave each menu open until it is on screen, to measure where it is.
    bool measureMenu = false;
    RECT menuRect = {};
    int updates = 0;
    std::vector<UINT> executed;

    // Filled when a menu of this frame opens, which is then closed.
    struct Entry {
        std::string text;
        bool enabled;
    };
    std::vector<Entry> shownMenu;
    int shownDefault = -2;
    int menusShown = 0;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        LRESULT result = win::FrameWnd::WindowProc(msg, wp, lp);
        if (msg == WM_INITMENUPOPUP) {
            HMENU menu = reinterpret_cast<HMENU>(wp);
            shownMenu.clear();
            ++menusShown;
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                char text[256] = {};
                GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
                UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
                shownMenu.push_back({text, (state & (MF_GRAYED | MF_DISABLED)) == 0});
            }
            shownDefault = static_cast<int>(GetMenuDefaultItem(menu, TRUE, 0));
            if (!measureMenu) EndMenu();
        }
        // The menu's loop waits for input: the menu window is placed.
        if (msg == WM_ENTERIDLE && wp == MSGF_MENU && measureMenu) {
            GetWindowRect(reinterpret_cast<HWND>(lp), &menuRect);
            EndMenu();
        }
        return result;
    }
};

}  // namespace testwin
