#include "tray/SystemTray.h"

#include <cstring>

#include "alerts/MsgWnd.h"
#include "res/resource.h"
#include "tray/TrayText.h"
#include "win/App.h"
#include "win/Handles.h"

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

const char kTrayClassName[] = "BrimvaultTrayIcon";

void CopyTip(NOTIFYICONDATAA &data, const std::string &text) {
    std::string tip = ClipTrayTip(text);
    std::memset(data.szTip, 0, sizeof data.szTip);
    std::memcpy(data.szTip, tip.data(), tip.size());
}

// The tray menu is submenu 0 of the menu resource of the icon's number.
win::ScopedMenu LoadTrayMenu(UINT id) {
    return win::ScopedMenu(LoadMenuA(win::ResourceInstance(), MAKEINTRESOURCEA(id)));
}

}  // namespace

CSystemTray::CSystemTray() { std::memset(&trayData, 0, sizeof trayData); }

CSystemTray::~CSystemTray() { RemoveFromTray(); }

BOOL CSystemTray::AddToTray(UINT callbackMessage, const std::string &tip, HICON icon, UINT id) {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    // The notification area came with Windows 4.0.
    if (!GetVersionExA(&version) || LOBYTE(LOWORD(version.dwMajorVersion)) < 4) {
        ScopedLock lock(&trayLock_);
        iconAdded = FALSE;
        return FALSE;
    }
    RegisterWindowClass(kTrayClassName);
    Create(kTrayClassName, "", WS_POPUP, 0, {0, 0, 10, 10}, nullptr, nullptr);
    // Sent to every top-level window when the shell's taskbar is made again.
    taskbarCreatedMessage_ = RegisterWindowMessageA("TaskbarCreated");

    ScopedLock lock(&trayLock_);
    trayData.cbSize = NOTIFYICONDATAA_V2_SIZE;
    trayData.hWnd = Handle();
    trayData.uID = id;
    trayData.hIcon = icon;
    trayData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    trayData.uCallbackMessage = callbackMessage;
    CopyTip(trayData, tip);
    iconAdded = Shell_NotifyIconA(NIM_ADD, &trayData);
    shellHasTip_ = shellHasIcon_ = iconAdded != FALSE;
    if (iconAdded) AskForKeyboardVersion();
    return iconAdded;
}

void CSystemTray::AskForKeyboardVersion() {
    // Shells before Windows 2000 and Me refuse it; the icon then keeps the
    // mouse messages alone.
    NOTIFYICONDATAA request = trayData;
    request.uVersion = NOTIFYICON_VERSION;
    input_.keyboardVersion = Shell_NotifyIconA(NIM_SETVERSION, &request) != FALSE;
}

BOOL CSystemTray::ChangeTip(const std::string &text) {
    ScopedLock lock(&trayLock_);
    if (!iconAdded) return FALSE;
    if (shellHasTip_ && ClipTrayTip(text) == trayData.szTip) return TRUE;
    trayData.uFlags = NIF_TIP;
    CopyTip(trayData, text);
    shellHasTip_ = Shell_NotifyIconA(NIM_MODIFY, &trayData) != FALSE;
    return shellHasTip_;
}

BOOL CSystemTray::ChangeIcon(UINT resource) {
    // Shared resource icons: never destroyed.
    HICON icon = static_cast<HICON>(LoadImageA(win::ResourceInstance(), MAKEINTRESOURCEA(resource),
                                               IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    ScopedLock lock(&trayLock_);
    if (!iconAdded) return FALSE;
    if (shellHasIcon_ && icon == trayData.hIcon) return TRUE;
    trayData.uFlags = NIF_ICON;
    trayData.hIcon = icon;
    shellHasIcon_ = Shell_NotifyIconA(NIM_MODIFY, &trayData) != FALSE;
    return shellHasIcon_;
}

BOOL CSystemTray::ChooseDefaultMenuItem(UINT item, BOOL byPosition) {
    if (item == defaultMenuItem && byPosition == defaultByPosition) return TRUE;
    defaultMenuItem = item;
    defaultByPosition = byPosition;
    win::ScopedMenu menu = LoadTrayMenu(TrayData().uID);
    if (!menu) return FALSE;
    HMENU submenu = GetSubMenu(menu.Get(), 0);
    if (submenu == nullptr) return FALSE;
    SetMenuDefaultItem(submenu, item, byPosition);
    return TRUE;
}

void CSystemTray::RememberAlert(const std::string &text) {
    ScopedLock lock(&alertLock_);
    lastAlert = text;
}

std::string CSystemTray::LastAlert() const {
    ScopedLock lock(&alertLock_);
    return lastAlert;
}

void CSystemTray::RemoveFromTray() {
    ScopedLock lock(&trayLock_);
    if (!iconAdded) return;
    trayData.uFlags = 0;
    Shell_NotifyIconA(NIM_DELETE, &trayData);
    iconAdded = FALSE;
}

NOTIFYICONDATAA CSystemTray::TrayData() const {
    ScopedLock lock(&trayLock_);
    return trayData;
}

bool CSystemTray::IconAdded() const {
    ScopedLock lock(&trayLock_);
    return iconAdded != FALSE;
}

bool CSystemTray::KeyboardVersion() const { return input_.keyboardVersion; }

LRESULT CSystemTray::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    NOTIFYICONDATAA data = TrayData();
    if (msg == data.uCallbackMessage && data.uCallbackMessage != 0) return HandleTrayMessage(wp, lp);
    if (msg == taskbarCreatedMessage_ && taskbarCreatedMessage_ != 0) {
        // A new shell knows nothing of our icon: without it the user would
        // lose the product's only handle.
        ScopedLock lock(&trayLock_);
        if (iconAdded) {
            trayData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
            shellHasTip_ = shellHasIcon_ = Shell_NotifyIconA(NIM_ADD, &trayData) != FALSE;
            if (shellHasIcon_) AskForKeyboardVersion();
        }
        return 0;
    }
    return Default(msg, wp, lp);
}

bool CSystemTray::ShowMenu(UINT id, const win::Wnd &target) {
    win::ScopedMenu menu = LoadTrayMenu(id);
    if (!menu) return false;
    HMENU submenu = GetSubMenu(menu.Get(), 0);
    if (submenu == nullptr) return false;
    SetMenuDefaultItem(submenu, defaultMenuItem, defaultByPosition);
    POINT cursor = {};
    GetCursorPos(&cursor);
    // Without the foreground the menu would not close when the user clicks
    // elsewhere.
    target.ToForeground();
    TrackPopupMenu(submenu, 0, cursor.x, cursor.y, 0, target.Handle(), nullptr);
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
    NOTIFYICONDATAA data = TrayData();
    if (wParam != data.uID) return 0;
    win::App *app = win::App::Current();
    win::Wnd target(app != nullptr ? app->MainWindow() : nullptr);

    switch (DecideTrayAction(LOWORD(lParam), GetTickCount(), GetDoubleClickTime(), input_)) {
        case TrayAction::ShowMenu:
            if (!ShowMenu(data.uID, target)) return 0;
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
    return 1;
}
