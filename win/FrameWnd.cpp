/*
 * Builds a frame window from one resource number and turns its window messages into commands.
 * OnMessage first offers a message to the hand-over from other threads, then to the frame's map;
 * WM_COMMAND leads to RouteCommand, and an opening menu to UpdateMenuEntries. Both ask
 * UpdateRouted, which tries the frame before the application object. The end of the main frame
 * posts the quit message that stops the message loop.
 */
#include "win/FrameWnd.h"

#include <string>

#include "win/App.h"
#include "win/UiThread.h"

namespace win {

FrameWnd::~FrameWnd() { handover::Detach(hwnd_); }

bool FrameWnd::LoadFrame(UINT resourceSet, DWORD style, HWND parent) {
    HINSTANCE instance = ResourceInstance();
    std::string className = "win.Frame." + std::to_string(resourceSet);
    HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(resourceSet));
    // A class background given as a system colour needs the + 1, since colour 0 would otherwise
    // read as no brush.
    if (!RegisterWindowClass(className.c_str(), CS_DBLCLKS, icon,
                             LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)),
                             reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)))
        return false;
    accelerators_ = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(resourceSet));
    std::string title = LoadResourceString(resourceSet);
    HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(resourceSet));
    if (!Create(className.c_str(), title.c_str(), style, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                CW_USEDEFAULT, parent, menu)) {
        if (menu != nullptr) DestroyMenu(menu);
        return false;
    }
    return true;
}

bool FrameWnd::UpdateRouted(UINT id, CmdUI &state) {
    if (UpdateCommand(id, state)) return true;
    App *app = App::Current();
    return app != nullptr && app->UpdateCommand(id, state);
}

bool FrameWnd::RouteCommand(UINT id) {
    // The state may have changed since the menu opened: ask again, and drop
    // a command that is disabled now.
    CmdUI state(id);
    // The result is not needed: with no update handler bound, the state stays enabled and the
    // command goes on.
    UpdateRouted(id, state);
    if (!state.IsEnabled()) return false;
    if (ExecuteCommand(id)) return true;
    App *app = App::Current();
    return app != nullptr && app->ExecuteCommand(id);
}

void FrameWnd::UpdateMenuEntries(HMENU menu) {
    // A failed count is -1, and the loop then does not run.
    int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        UINT id = GetMenuItemID(menu, position);
        if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separators and submenus
        CmdUI state(menu, static_cast<UINT>(position), id);
        UpdateRouted(id, state);
    }
}

bool FrameWnd::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT &result) {
    if (handover::Run(msg, wp, lp)) {
        result = 0;
        return true;
    }
    static const MessageBinding<FrameWnd> kMap[] = {
        {WM_CREATE, &FrameWnd::OnCreateMessage},
        {WM_COMMAND, &FrameWnd::OnCommandMessage},
        {WM_INITMENUPOPUP, &FrameWnd::OnInitMenuPopup},
        {WM_NCDESTROY, &FrameWnd::OnNcDestroy},
    };
    return DispatchFromMap(this, kMap, msg, wp, lp, result);
}

LRESULT FrameWnd::OnCreateMessage(WPARAM, LPARAM lp) {
    // The first frame takes the other threads' tasks (win/UiThread.h).
    handover::Attach(hwnd_);
    return OnCreate(reinterpret_cast<CREATESTRUCTA *>(lp));
}

LRESULT FrameWnd::OnCommandMessage(WPARAM wp, LPARAM lp) {
    // Menus, accelerators and posted commands; notifications of child
    // controls (lParam set) are not commands of ours.
    if (lp != 0) return Default(WM_COMMAND, wp, lp);
    // The low word is the command number; the high word only tells a menu (0) from an accelerator
    // (1).
    RouteCommand(LOWORD(wp));
    return 0;
}

LRESULT FrameWnd::OnInitMenuPopup(WPARAM wp, LPARAM lp) {
    // A non-zero high word marks the window menu, whose entries are left as they are.
    if (HIWORD(lp) == 0) UpdateMenuEntries(reinterpret_cast<HMENU>(wp));
    return 0;
}

LRESULT FrameWnd::OnNcDestroy(WPARAM wp, LPARAM lp) {
    handover::Detach(hwnd_);
    App *app = App::Current();
    // Only the main frame ends the message loop. The pointer is cleared as well, so that
    // MainFrame() no longer gives out a frame without a window.
    if (app != nullptr && app->MainFrame() == this) {
        app->SetMainFrame(nullptr);
        PostQuitMessage(0);
    }
    return Default(WM_NCDESTROY, wp, lp);
}

}  // namespace win
