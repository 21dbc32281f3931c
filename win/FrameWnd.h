// A frame window made from a resource set (menu, accelerators, icon and the
// title string, all of one number). It routes commands: the update handler
// runs first, and a command it disables is dropped; commands the frame does
// not handle go on to the application object. The first frame made takes
// the tasks that other threads hand to the user-interface thread
// (win/UiThread.h) while it lives.
#pragma once

#include "win/Command.h"
#include "win/Window.h"

namespace win {

class FrameWnd : public Window, public CommandTarget {
public:
    FrameWnd() = default;
    // A frame destroyed with its object hears no WM_NCDESTROY: it gives up
    // the hand-over here.
    ~FrameWnd() override;

    bool LoadFrame(UINT resourceSet, DWORD style, HWND parent);
    HACCEL Accelerators() const { return accelerators_; }

    // Routes one command as a menu or an accelerator would: true when a
    // handler ran.
    bool RouteCommand(UINT id);

protected:
    // A frame's own messages; a class below it that keeps a map of its own
    // hands on to this one what it does not handle.
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT &result) override;
    // WM_CREATE: 0 goes on, -1 makes the creation fail.
    virtual int OnCreate(CREATESTRUCTA *) { return 0; }
    // Lets every entry's update handler label and enable it before the menu shows.
    void UpdateMenuEntries(HMENU menu);

private:
    bool UpdateRouted(UINT id, CmdUI &state);
    LRESULT OnCreateMessage(WPARAM, LPARAM lp);
    LRESULT OnCommandMessage(WPARAM wp, LPARAM lp);
    LRESULT OnInitMenuPopup(WPARAM wp, LPARAM lp);
    LRESULT OnNcDestroy(WPARAM wp, LPARAM lp);

    HACCEL accelerators_ = nullptr;
};

}  // namespace win
