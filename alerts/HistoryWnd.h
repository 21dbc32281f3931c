// The "Recent Messages" window: the kept records, newest first, one line
// each (time, level, text), with Copy (the selected lines, as text) and
// Clear. It follows the records as they arrive; what it lists counts as
// seen while it is in front of the user (shown, not minimized, active, and
// the session not locked) and once it comes to the front again. Escape closes it; opening it again brings
// the open one to the front. It is scaled to the DPI of its monitor, and
// again when that changes.
//
// Thread rule: everything here runs on the user-interface thread. Worker
// threads reach it only through the message the recorder posts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win/Handles.h"
#include "win/Window.h"

// Found by these from outside (tests, the harness).
constexpr char kHistoryClassName[] = "BrimvaultHistory";
enum HistoryControl : int {
    kHistoryList = 1001,
    kHistoryCopy = 1002,
    kHistoryClear = 1003,
};

class CHistoryWnd : public win::Window {
public:
    CHistoryWnd() = default;
    ~CHistoryWnd() override;

    // Makes and shows the window, or brings the open one to the front.
    void Open();

    // How the window asks whether the user can see the session's desktop
    // (InputDesktopIsOurs unless a test sets another); null restores it.
    using DesktopQuery = bool (*)();
    void SetDesktopQuery(DesktopQuery query) { desktopQuery_ = query; }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT &result) override;

private:
    LRESULT OnCreate(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnMinMaxInfo(WPARAM, LPARAM info);
    LRESULT OnActivate(WPARAM state, LPARAM);
    LRESULT OnCommand(WPARAM, LPARAM);
    LRESULT OnListKey(WPARAM key, LPARAM);
    LRESULT OnRecordsChanged(WPARAM, LPARAM);
    LRESULT OnDpiChanged(WPARAM dpi, LPARAM suggested);
    LRESULT OnSessionChange(WPARAM change, LPARAM);

    // Places the list and the buttons in the client area.
    void LayOut();
    // Pixels at 96 DPI at the window's DPI.
    int Scaled(int pixels) const;
    // Makes the controls' font for the window's DPI and gives it to them.
    void UseFont();
    HFONT ControlFont() const;

    // Puts the records that arrived since the newest shown on top.
    void TakeNewRecords();
    // The selected lines, top first, each ended by a line end.
    std::string SelectedText() const;
    void CopySelection();
    void ClearAll();
    // Copy wants a selection, Clear a line.
    void UpdateButtons();
    void WidenFor(const std::vector<std::string> &lines);

    win::Wnd list_;
    win::Wnd copy_;
    win::Wnd clear_;
    HWND lastFocus_ = nullptr;
    std::vector<std::string> lines_;  // as the list shows them, top first
    std::uint64_t newestShown_ = 0;
    bool active_ = false;  // the active window, as WM_ACTIVATE last said
    // Locked, as the session's notifications last said; locking sends no
    // WM_ACTIVATE, so active_ stays as it was.
    bool sessionLocked_ = false;
    DesktopQuery desktopQuery_ = nullptr;
    int widestLine_ = 0;
    int dpi_ = 96;
    win::ScopedFont font_;  // the controls' font at dpi_; the system's when none could be made
};

// The one history window of the process; made before the application object,
// its window only when it is opened.
extern CHistoryWnd historyWindow;
