#include "tray/SystemTray.h"

#include <cstring>

#include "alerts/MsgWnd.h"
#include "res/resource.h"
#include "tray/IconRetry.h"
#include "tray/TrayText.h"
#include "win/App.h"
#include "win/Handles.h"
#include "win/LockOrder.h"

// The record the shell is told about: the layout that ends before the item's
// GUID (488 bytes in a 32-bit program).
#ifndef NOTIFYICONDATAA_V2_SIZE
#define NOTIFYICONDATAA_V2_SIZE offsetof(NOTIFYICONDATAA, guidItem)
#endif
static_assert(kTrayContextMenu == WM_CONTEXTMENU && kTrayLeftButtonUp == WM_LBUTTONUP &&
                  kTrayLeftDoubleClick == WM_LBUTTONDBLCLK && kTrayRightButtonUp == WM_RBUTTONUP &&
                  kTraySelect == NIN_SELECT && kTrayKeySelect == NIN_KEYSELECT,
              "the shell's notification codes");
#ifndef _WIN64
static_assert(NOTIFYICONDATAA_V2_SIZE == 488, "the 32-bit shell record is 488 bytes");
#else
static_assert(NOTIFYICONDATAA_V2_SIZE == 504, "the 64-bit shell record is 504 bytes");
#endif

CSystemTray trayIcon;

namespace {

// The length of a character of the ANSI code page. UTF-8 has no lead bytes
// that IsDBCSLeadByte or CharNextExA know: its characters are told apart by
// their own rule.
std::size_t AnsiCharacterLength(const std::string &text, std::size_t at) {
    if (GetACP() == CP_UTF8) return Utf8CharacterLength(text, at);
    const char *start = text.c_str() + at;
    const char *next = CharNextExA(CP_ACP, start, 0);
    return next > start ? static_cast<std::size_t>(next - start) : 1;
}

// The tooltip as the shell's field takes it, cut at a whole character of the
// code page.
std::string FitTip(const std::string &text) { return ClipTrayTip(text, AnsiCharacterLength); }

void CopyTip(NOTIFYICONDATAA &data, const std::string &tip) {
    std::memset(data.szTip, 0, sizeof data.szTip);
    std::memcpy(data.szTip, tip.data(), tip.size());
}

// The tray menu is submenu 0 of the menu resource of the icon's number.
win::ScopedMenu LoadTrayMenu(UINT id) {
    return win::ScopedMenu(LoadMenuA(win::ResourceInstance(), MAKEINTRESOURCEA(id)));
}

}  // namespace

// The icon's retries run on a timer of the tray window.
constexpr UINT_PTR kIconAddTimer = 1;

CSystemTray::CSystemTray() : addLimitMs_(kIconAddLimitMs) { std::memset(&trayData, 0, sizeof trayData); }

CSystemTray::~CSystemTray() { RemoveFromTray(); }

BOOL CSystemTray::AddToTray(UINT callbackMessage, const std::string &tip, HICON icon, UINT id) {
    win::CheckUserInterfaceThread("CSystemTray::AddToTray");
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    // The notification area came with Windows 4.0.
    if (!GetVersionExA(&version) || LOBYTE(LOWORD(version.dwMajorVersion)) < 4) {
        iconAdded = FALSE;
        return FALSE;
    }
    RegisterWindowClass(kTrayClassName);
    if (!Create(kTrayClassName, "", WS_POPUP, 0, {0, 0, 10, 10}, nullptr, nullptr)) return FALSE;
    // Sent to every top-level window when the shell's taskbar is made again.
    taskbarCreatedMessage_ = RegisterWindowMessageA("TaskbarCreated");

    trayData.cbSize = NOTIFYICONDATAA_V2_SIZE;
    trayData.hWnd = Handle();
    trayData.uID = id;
    trayData.hIcon = icon;
    trayData.uCallbackMessage = callbackMessage;
    stateTip_ = tip;
    iconAdded = FALSE;
    addWaiting_ = true;
    addStartedTick_ = GetTickCount();
    if (!TryAdd()) StartTimer(kIconAddTimer, kIconAddRetryMs);
    return TRUE;
}

bool CSystemTray::TryAdd() {
    if (!addWaiting_) return iconAdded != FALSE;
    trayData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    CopyTip(trayData, FitTip(TrayTipText(stateTip_, unseen_)));
    iconAdded = notifyIcon_(NIM_ADD, &trayData);
    shellHasTip_ = shellHasIcon_ = iconAdded != FALSE;
    if (!iconAdded) return false;
    addWaiting_ = false;
    AskForKeyboardVersion();
    SendIcon();
    StopTimer(kIconAddTimer);
    if (onAdded_) onAdded_();
    return true;
}

bool CSystemTray::IconWaiting() const {
    win::CheckUserInterfaceThread("CSystemTray::IconWaiting");
    return addWaiting_;
}

LRESULT CSystemTray::OnTimer(WPARAM id, LPARAM) {
    if (id != kIconAddTimer) return 0;
    if (TryAdd()) return 0;
    // The tick count's difference, which is right across its wrap.
    if (GetTickCount() - addStartedTick_ < addLimitMs_) return 0;
    StopTimer(kIconAddTimer);
    addWaiting_ = false;
    if (onGaveUp_) onGaveUp_();
    return 0;
}

void CSystemTray::AskForKeyboardVersion() {
    // Shells before Windows 2000 and Me refuse it; the icon then keeps the
    // mouse messages alone.
    NOTIFYICONDATAA request = trayData;
    request.uVersion = NOTIFYICON_VERSION;
    input_.keyboardVersion = notifyIcon_(NIM_SETVERSION, &request) != FALSE;
}

BOOL CSystemTray::ChangeTip(const std::string &text) {
    win::CheckUserInterfaceThread("CSystemTray::ChangeTip");
    if (!iconAdded && !addWaiting_) return FALSE;
    stateTip_ = text;  // a waiting icon comes with it
    return iconAdded && SendTip();
}

BOOL CSystemTray::ChangeIcon(UINT resource) {
    win::CheckUserInterfaceThread("CSystemTray::ChangeIcon");
    if (!iconAdded && !addWaiting_) return FALSE;
    stateIcon_ = resource;
    return iconAdded && SendIcon();
}

BOOL CSystemTray::SendTip() {
    const std::string tip = FitTip(TrayTipText(stateTip_, unseen_));
    if (shellHasTip_ && tip == trayData.szTip) return TRUE;
    trayData.uFlags = NIF_TIP;
    CopyTip(trayData, tip);
    shellHasTip_ = notifyIcon_(NIM_MODIFY, &trayData) != FALSE;
    return shellHasTip_;
}

BOOL CSystemTray::SendIcon() {
    if (stateIcon_ == 0) return TRUE;  // only the image AddToTray was given: nothing to mark
    // Shared resource icons: never destroyed.
    HICON icon = static_cast<HICON>(LoadImageA(win::ResourceInstance(),
                                               MAKEINTRESOURCEA(MarkedTrayImage(stateIcon_, unseen_.mark)),
                                               IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    if (shellHasIcon_ && icon == trayData.hIcon) return TRUE;
    trayData.uFlags = NIF_ICON;
    trayData.hIcon = icon;
    shellHasIcon_ = notifyIcon_(NIM_MODIFY, &trayData) != FALSE;
    return shellHasIcon_;
}

void CSystemTray::ShowUnseen(const TrayUnseen &unseen) {
    win::CheckUserInterfaceThread("CSystemTray::ShowUnseen");
    if (unseen == unseen_) return;
    unseen_ = unseen;
    if (!iconAdded) return;
    SendIcon();
    SendTip();
}

void CSystemTray::WatchUnseen(UINT message, TrayUnseen (*read)()) {
    unseenMessage_ = message;
    readUnseen_ = read;
}

BOOL CSystemTray::ChooseDefaultMenuItem(UINT item, BOOL byPosition) {
    if (item == defaultMenuItem && byPosition == defaultByPosition) return TRUE;
    defaultMenuItem = item;
    defaultByPosition = byPosition;
    win::ScopedMenu menu = LoadTrayMenu(trayData.uID);
    if (!menu) return FALSE;
    HMENU submenu = GetSubMenu(menu.Get(), 0);
    if (submenu == nullptr) return FALSE;
    SetMenuDefaultItem(submenu, item, byPosition);
    return TRUE;
}

void CSystemTray::RememberAlert(const std::string &text) {
    win::CheckUserInterfaceThread("CSystemTray::RememberAlert");
    lastAlert = text;
}

std::string CSystemTray::LastAlert() const {
    win::CheckUserInterfaceThread("CSystemTray::LastAlert");
    return lastAlert;
}

void CSystemTray::RemoveFromTray() {
    win::CheckUserInterfaceThread("CSystemTray::RemoveFromTray");
    addWaiting_ = false;
    if (!iconAdded) return;
    trayData.uFlags = 0;
    notifyIcon_(NIM_DELETE, &trayData);
    iconAdded = FALSE;
}

NOTIFYICONDATAA CSystemTray::TrayData() const {
    win::CheckUserInterfaceThread("CSystemTray::TrayData");
    return trayData;
}

bool CSystemTray::IconAdded() const {
    win::CheckUserInterfaceThread("CSystemTray::IconAdded");
    return iconAdded != FALSE;
}

bool CSystemTray::KeyboardVersion() const { return input_.keyboardVersion; }

bool CSystemTray::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT &result) {
    // The icon's messages are numbered at run time (the callback message
    // given with the icon, the shell's and the recorder's registered ones):
    // the map is made anew for each message; an entry still 0 is unbound.
    const win::MessageBinding<CSystemTray> map[] = {
        {trayData.uCallbackMessage, &CSystemTray::OnTrayNotify},
        {unseenMessage_, &CSystemTray::OnUnseenChanged},
        {taskbarCreatedMessage_, &CSystemTray::OnTaskbarCreated},
        {WM_TIMER, &CSystemTray::OnTimer},
    };
    return win::DispatchFromMap(this, map, msg, wp, lp, result);
}

LRESULT CSystemTray::OnUnseenChanged(WPARAM, LPARAM) {
    if (readUnseen_ != nullptr) ShowUnseen(readUnseen_());
    return 0;
}

LRESULT CSystemTray::OnTaskbarCreated(WPARAM, LPARAM) {
    // A new shell knows nothing of our icon: without it the user would lose
    // the product's only handle. The first shell of a logon may be the one a
    // waiting icon waits for.
    if (IconWaiting()) {
        TryAdd();
        return 0;
    }
    if (iconAdded) {
        trayData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        shellHasTip_ = shellHasIcon_ = notifyIcon_(NIM_ADD, &trayData) != FALSE;
        if (shellHasIcon_) AskForKeyboardVersion();
    }
    return 0;
}

bool CSystemTray::IconRect(RECT &rect) const {
    IconRectQuery query = iconRectQuery_;
    if (query == nullptr) {
        HMODULE shell = GetModuleHandleA("shell32.dll");
        if (shell != nullptr)
            query = reinterpret_cast<IconRectQuery>(
                reinterpret_cast<void *>(GetProcAddress(shell, "Shell_NotifyIconGetRect")));
    }
    if (query == nullptr) return false;
    NOTIFYICONIDENTIFIER icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = trayData.hWnd;
    icon.uID = trayData.uID;
    return SUCCEEDED(query(&icon, &rect)) && rect.right > rect.left && rect.bottom > rect.top;
}

bool CSystemTray::ShowMenu(UINT id, const win::Wnd &target, bool atIcon) {
    win::ScopedMenu menu = LoadTrayMenu(id);
    if (!menu) return false;
    HMENU submenu = GetSubMenu(menu.Get(), 0);
    if (submenu == nullptr) return false;
    SetMenuDefaultItem(submenu, defaultMenuItem, defaultByPosition);
    POINT at = {};
    GetCursorPos(&at);
    // Opened from the keyboard, the menu belongs beside the icon, which it
    // must not cover; the cursor may be anywhere.
    TPMPARAMS beside = {};
    beside.cbSize = sizeof beside;
    UINT flags = 0;
    if (atIcon && IconRect(beside.rcExclude)) {
        at.x = beside.rcExclude.left;
        at.y = beside.rcExclude.top;
        flags = TPM_BOTTOMALIGN | TPM_VERTICAL;
    }
    // Without the foreground the menu would not close when the user clicks
    // elsewhere.
    target.ToForeground();
    TrackPopupMenuEx(submenu, flags, at.x, at.y, target.Handle(), flags != 0 ? &beside : nullptr);
    target.Post(WM_NULL);
    return true;
}

bool CSystemTray::RunDefaultEntry(UINT id, const win::Wnd &target) {
    target.ToForeground();
    UINT command = defaultMenuItem;
    if (defaultByPosition) {
        win::ScopedMenu menu = LoadTrayMenu(id);
        if (!menu) return false;
        HMENU submenu = GetSubMenu(menu.Get(), 0);
        if (submenu == nullptr) return false;
        command = GetMenuItemID(submenu, static_cast<int>(defaultMenuItem));
    }
    target.Send(WM_COMMAND, command, 0);
    return true;
}

LRESULT CSystemTray::HandleTrayMessage(WPARAM wParam, LPARAM lParam) {
    // The record by reference: the actions below change no field of it.
    const NOTIFYICONDATAA &data = trayData;
    if (wParam != data.uID) return 0;
    win::App *app = win::App::Current();
    win::Wnd target(app != nullptr ? app->MainWindow() : nullptr);

    const bool alarmUnseen = unseen_.mark != TrayMark::None;
    // Judged by the time of handling: the shell sends its notifications, and
    // a sent message has no time of its own (GetMessageTime() answers with
    // the last posted message's, which on an idle tray is long past).
    const unsigned notification = LOWORD(lParam);
    const TrayAction action =
        DecideTrayAction(notification, GetTickCount(), GetDoubleClickTime(), alarmUnseen, input_);
    switch (action) {
        case TrayAction::ShowMenu:
            if (!ShowMenu(data.uID, target, false)) return 0;
            break;
        case TrayAction::ShowMenuAtIcon: {
            if (!ShowMenu(data.uID, target, true)) return 0;
            // The keyboard goes on in the notification area, not on the
            // hidden frame.
            NOTIFYICONDATAA focus = data;
            focus.uFlags = 0;
            notifyIcon_(NIM_SETFOCUS, &focus);
            ++focusReturns_;
            break;
        }
        case TrayAction::OpenRecentMessages:
            target.Send(WM_COMMAND, ID_RECENT_MESSAGES, 0);
            break;
        case TrayAction::RunDefaultEntry:
            if (!RunDefaultEntry(data.uID, target)) return 0;
            break;
        case TrayAction::ReshowAlert: {
            std::string last = LastAlert();
            if (popup != nullptr && !last.empty()) popup->ShowMessage(last, 1);
            break;
        }
        case TrayAction::None:
            break;
    }
    // The echoes the shell sent while the action held the thread are
    // measured from its end.
    TrayActionEnded(notification, action, GetTickCount(), input_);
    return 1;
}
