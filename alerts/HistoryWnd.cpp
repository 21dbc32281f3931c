#include "alerts/HistoryWnd.h"

#include "core/Texts.h"

#include <cstring>
#include <utility>

#include "alerts/MessageRecorder.h"
#include "alerts/PopupLayout.h"
#include "alerts/SessionLock.h"
#include "core/ProductState.h"
#include "res/resource.h"
#include "win/App.h"
#include "win/Dpi.h"
#include "win/Handles.h"

CHistoryWnd historyWindow;

namespace {

// Posted by the recorder when a record arrived.
constexpr UINT kRecordsChangedMessage = WM_APP + 21;

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// Pixels at 96 DPI; the window scales them to its monitor's.
constexpr int kMargin = 8;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kInitialWidth = 560;
constexpr int kInitialHeight = 300;
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 180;
// The columns' tab stops in dialog units: after the time, after the level.
const int kTabStops[] = {82, 122};

HWND MakeControl(HWND parent, const char *className, const char *text, DWORD style, DWORD exStyle, int id) {
    return CreateWindowExA(exStyle, className, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), win::ResourceInstance(),
                           nullptr);
}

// The dialog font, which the system gives at its own DPI, at `dpi`.
HFONT MakeControlFont(int dpi) {
    LOGFONTA font = {};
    if (GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font) != sizeof font) return nullptr;
    font.lfHeight = ScaleFontHeight(font.lfHeight, win::SystemDpi(), dpi);
    return CreateFontIndirectA(&font);
}

void Place(const win::Wnd &control, int x, int y, int width, int height) {
    SetWindowPos(control.Handle(), nullptr, x, y, width > 0 ? width : 0, height > 0 ? height : 0,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

bool PutOnClipboard(HWND owner, const std::string &text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    bool placed = false;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (memory != nullptr) {
        void *bytes = GlobalLock(memory);
        if (bytes != nullptr) {
            std::memcpy(bytes, text.c_str(), text.size() + 1);
            GlobalUnlock(memory);
            placed = SetClipboardData(CF_TEXT, memory) != nullptr;
        }
        if (!placed) GlobalFree(memory);  // the clipboard owns it only once placed
    }
    CloseClipboard();
    return placed;
}

}  // namespace

CHistoryWnd::~CHistoryWnd() {
    if (Exists()) messageRecorder.SetWatcher(nullptr, 0);
}

void CHistoryWnd::Open() {
    if (!Exists()) {
        HICON icon = LoadIconA(win::ResourceInstance(), MAKEINTRESOURCEA(IDI_TRAY_RUNNING));
        win::Window::RegisterWindowClass(kHistoryClassName, 0, icon, LoadCursorA(nullptr, IDC_ARROW),
                                         reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        const std::string title = Text(IDS_HISTORY_TITLE, {productState.productName});
        // The system places it, on the primary monitor unless told otherwise.
        dpi_ = win::MonitorDpi(RECT{0, 0, 1, 1});
        if (!Create(kHistoryClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, CW_USEDEFAULT,
                    CW_USEDEFAULT, Scaled(kInitialWidth), Scaled(kInitialHeight), nullptr, nullptr))
            return;
        Show(SW_SHOWNORMAL);
    } else if (IsIconic(hwnd_)) {
        Show(SW_RESTORE);
    }
    TakeNewRecords();
    ToForeground();
}

bool CHistoryWnd::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT &result) {
    static const win::MessageBinding<CHistoryWnd> kMap[] = {
        {WM_CREATE, &CHistoryWnd::OnCreate},
        {WM_DESTROY, &CHistoryWnd::OnDestroy},
        {WM_SIZE, &CHistoryWnd::OnSize},
        {WM_GETMINMAXINFO, &CHistoryWnd::OnMinMaxInfo},
        {WM_ACTIVATE, &CHistoryWnd::OnActivate},
        {WM_COMMAND, &CHistoryWnd::OnCommand},
        {WM_VKEYTOITEM, &CHistoryWnd::OnListKey},
        {kRecordsChangedMessage, &CHistoryWnd::OnRecordsChanged},
        {WM_DPICHANGED, &CHistoryWnd::OnDpiChanged},
        {WM_WTSSESSION_CHANGE, &CHistoryWnd::OnSessionChange},
    };
    return win::DispatchFromMap(this, kMap, msg, wp, lp, result);
}

LRESULT CHistoryWnd::OnCreate(WPARAM, LPARAM) {
    // Extended selection: Shift and Ctrl pick several lines, as in a file list.
    list_ = win::Wnd(MakeControl(hwnd_, "LISTBOX", "",
                                 WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_USETABSTOPS |
                                     LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT,
                                 WS_EX_CLIENTEDGE, kHistoryList));
    copy_ = win::Wnd(
        MakeControl(hwnd_, "BUTTON", Text(IDS_HISTORY_COPY).c_str(), BS_PUSHBUTTON, 0, kHistoryCopy));
    clear_ = win::Wnd(
        MakeControl(hwnd_, "BUTTON", Text(IDS_HISTORY_CLEAR).c_str(), BS_PUSHBUTTON, 0, kHistoryClear));
    if (list_.Handle() == nullptr || copy_.Handle() == nullptr || clear_.Handle() == nullptr) return -1;
    UseFont();
    list_.Send(LB_SETTABSTOPS, sizeof kTabStops / sizeof kTabStops[0],
               reinterpret_cast<LPARAM>(const_cast<int *>(kTabStops)));
    lastFocus_ = list_.Handle();
    // Tab, Shift+Tab and Escape work as in a dialog box.
    if (win::App *app = win::App::Current()) app->AddDialogKeysWindow(hwnd_);
    messageRecorder.SetWatcher(hwnd_, kRecordsChangedMessage);
    // Where the system sends no session changes, the input desktop alone
    // tells whether the session is locked.
    WatchSessionChanges(hwnd_);
    UpdateButtons();
    return 0;
}

LRESULT CHistoryWnd::OnDestroy(WPARAM, LPARAM) {
    messageRecorder.SetWatcher(nullptr, 0);
    StopWatchingSessionChanges(hwnd_);
    if (win::App *app = win::App::Current()) app->RemoveDialogKeysWindow(hwnd_);
    lines_.clear();
    newestShown_ = 0;
    active_ = false;
    sessionLocked_ = false;
    widestLine_ = 0;
    lastFocus_ = nullptr;
    return 0;
}

LRESULT CHistoryWnd::OnSize(WPARAM kind, LPARAM) {
    LayOut();
    // Restored from the taskbar: the user sees the list again.
    if (kind == SIZE_RESTORED || kind == SIZE_MAXIMIZED) TakeNewRecords();
    return 0;
}

void CHistoryWnd::LayOut() {
    RECT client = {};
    GetClientRect(hwnd_, &client);
    const int margin = Scaled(kMargin);
    const int buttonWidth = Scaled(kButtonWidth);
    const int buttonHeight = Scaled(kButtonHeight);
    const int buttonTop = client.bottom - margin - buttonHeight;
    Place(clear_, client.right - margin - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    Place(copy_, client.right - 2 * (margin + buttonWidth), buttonTop, buttonWidth, buttonHeight);
    Place(list_, margin, margin, client.right - 2 * margin, buttonTop - 2 * margin);
}

LRESULT CHistoryWnd::OnMinMaxInfo(WPARAM, LPARAM info) {
    auto *limits = reinterpret_cast<MINMAXINFO *>(info);
    limits->ptMinTrackSize.x = Scaled(kMinimumWidth);
    limits->ptMinTrackSize.y = Scaled(kMinimumHeight);
    return 0;
}

LRESULT CHistoryWnd::OnDpiChanged(WPARAM dpi, LPARAM suggested) {
    // Moved to a monitor of another DPI (or its DPI changed): the system
    // suggests the rectangle that keeps the window's physical size.
    dpi_ = HIWORD(dpi);
    UseFont();
    const RECT *r = reinterpret_cast<const RECT *>(suggested);
    SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    LayOut();  // also when the size in pixels stayed the same
    widestLine_ = 0;
    WidenFor(lines_);
    return 0;
}

int CHistoryWnd::Scaled(int pixels) const { return ScaleForDpi(pixels, dpi_); }

void CHistoryWnd::UseFont() {
    win::ScopedFont made(MakeControlFont(dpi_));
    HFONT font = made ? made.Get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (const win::Wnd *control : {&list_, &copy_, &clear_})
        control->Send(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The old one goes only once no control uses it.
    font_ = std::move(made);
}

HFONT CHistoryWnd::ControlFont() const {
    return font_ ? font_.Get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

LRESULT CHistoryWnd::OnActivate(WPARAM state, LPARAM) {
    // Keyboard focus returns to the control that had it, as in a dialog box.
    active_ = LOWORD(state) != WA_INACTIVE;
    if (!active_) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(hwnd_, focus)) lastFocus_ = focus;
        return 0;
    }
    // Brought to the front: what it lists is in front of the user now.
    TakeNewRecords();
    if (lastFocus_ != nullptr && IsWindowEnabled(lastFocus_)) {
        SetFocus(lastFocus_);
    } else {
        SetFocus(list_.Handle());
    }
    return 0;
}

LRESULT CHistoryWnd::OnCommand(WPARAM wp, LPARAM) {
    switch (LOWORD(wp)) {
        case kHistoryCopy:
            if (HIWORD(wp) == BN_CLICKED) CopySelection();
            break;
        case kHistoryClear:
            if (HIWORD(wp) == BN_CLICKED) ClearAll();
            break;
        case kHistoryList:
            if (HIWORD(wp) == LBN_SELCHANGE) UpdateButtons();
            break;
        case IDCANCEL:  // Escape
            Destroy();
            break;
        default:
            break;
    }
    return 0;
}

LRESULT CHistoryWnd::OnListKey(WPARAM key, LPARAM) {
    const bool control = GetKeyState(VK_CONTROL) < 0;
    if (control && LOWORD(key) == 'C') {
        CopySelection();
        return -2;  // handled
    }
    if (control && LOWORD(key) == 'A') {
        list_.Send(LB_SETSEL, TRUE, -1);
        UpdateButtons();
        return -2;
    }
    return -1;  // the list's own handling
}

LRESULT CHistoryWnd::OnSessionChange(WPARAM change, LPARAM) {
    if (change == WTS_SESSION_LOCK) sessionLocked_ = true;
    if (change == WTS_SESSION_UNLOCK) {
        sessionLocked_ = false;
        // Unlocked: a window left in front is before the user's eyes again.
        TakeNewRecords();
    }
    return 0;
}

LRESULT CHistoryWnd::OnRecordsChanged(WPARAM, LPARAM) {
    TakeNewRecords();
    return 0;
}

void CHistoryWnd::TakeNewRecords() {
    if (!Exists()) return;
    // Only what the user has in front of them is seen: not a list behind
    // other windows or on the taskbar, nor one on a locked session's desktop.
    const DesktopQuery desktopIsOurs = desktopQuery_ != nullptr ? desktopQuery_ : InputDesktopIsOurs;
    const bool inFront =
        active_ && IsWindowVisible(hwnd_) && !IsIconic(hwnd_) && !sessionLocked_ && desktopIsOurs();
    const std::vector<MessageRecord> records = messageRecorder.Take(newestShown_, inFront);
    if (records.empty()) return;
    // A burst is drawn once, not line by line.
    list_.Send(WM_SETREDRAW, FALSE);
    std::vector<std::string> added;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        added.push_back(MessageLine(*it));
        list_.Send(LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(added.back().c_str()));
    }
    lines_.insert(lines_.begin(), added.rbegin(), added.rend());
    newestShown_ = records.front().id;
    // The oldest went out of the history as the newest came in.
    while (lines_.size() > kMessageHistoryCapacity) {
        lines_.pop_back();
        list_.Send(LB_DELETESTRING, lines_.size());
    }
    WidenFor(added);
    list_.Send(WM_SETREDRAW, TRUE);
    InvalidateRect(list_.Handle(), nullptr, TRUE);
    UpdateButtons();
}

std::string CHistoryWnd::SelectedText() const {
    const LRESULT count = list_.Send(LB_GETSELCOUNT);
    if (count <= 0) return std::string();
    std::vector<int> selected(static_cast<size_t>(count));
    const LRESULT got =
        list_.Send(LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(selected.data()));
    std::string text;
    for (LRESULT i = 0; i < got; ++i) {
        const size_t index = static_cast<size_t>(selected[static_cast<size_t>(i)]);
        if (index < lines_.size()) text += lines_[index] + "\r\n";
    }
    return text;
}

void CHistoryWnd::CopySelection() {
    const std::string text = SelectedText();
    if (!text.empty()) PutOnClipboard(hwnd_, text);
}

void CHistoryWnd::ClearAll() {
    // Only what the list shows: a record that arrived since is not yet in
    // it, and goes into it at the next refresh.
    messageRecorder.ClearUpTo(newestShown_);
    list_.Send(LB_RESETCONTENT);
    lines_.clear();
    widestLine_ = 0;
    list_.Send(LB_SETHORIZONTALEXTENT, 0);
    UpdateButtons();
    // The Clear button is disabled now: the keyboard goes on in the list.
    SetFocus(list_.Handle());
}

void CHistoryWnd::UpdateButtons() {
    EnableWindow(copy_.Handle(), list_.Send(LB_GETSELCOUNT) > 0);
    EnableWindow(clear_.Handle(), !lines_.empty());
}

void CHistoryWnd::WidenFor(const std::vector<std::string> &lines) {
    // The list scrolls sideways as far as its longest line reaches.
    win::ScopedWindowDC dc(list_.Handle(), GetDC(list_.Handle()));
    if (dc.Get() == nullptr) return;
    win::ScopedSelect font(dc.Get(), ControlFont());
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc.Get(), &metrics);
    int stops[2];
    for (int i = 0; i < 2; ++i) stops[i] = kTabStops[i] * metrics.tmAveCharWidth / 4;
    int widest = widestLine_;
    for (const std::string &line : lines) {
        const DWORD extent =
            GetTabbedTextExtentA(dc.Get(), line.c_str(), static_cast<int>(line.size()), 2, stops);
        const int width = LOWORD(extent) + 2 * metrics.tmAveCharWidth;
        if (width > widest) widest = width;
    }
    if (widest == widestLine_) return;
    widestLine_ = widest;
    list_.Send(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widestLine_));
}
