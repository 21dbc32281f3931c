// The notification-area icon: its tooltip and image, its menu, and the
// re-showing of the last alert. Where the shell offers it, the icon takes
// the keyboard too: Enter and Space run the menu's default entry, Shift+F10
// and the menu key open the menu. While the user has not seen an error or a
// warning, the image carries its mark and the tooltip names it, and a left
// click opens Recent Messages.
//
// Thread rule: user-interface thread only, every member. Other threads hand
// their changes over (win/UiThread.h); the test builds check the members that
// THREADS.md names.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

#include "tray/TrayInput.h"
#include "tray/TrayText.h"
#include "win/Window.h"

class CMsgWnd;

// Found by this name from outside (tests, the harness).
constexpr char kTrayClassName[] = "BrimvaultTrayIcon";

// Posted to the tray window when what the user has not seen may have changed.
constexpr UINT kTrayUnseenMessage = WM_APP + 1;

class CSystemTray : public win::Window {
public:
    CSystemTray();
    ~CSystemTray() override;

    // Creates the tray window and adds the icon. False only where there can
    // be no icon (no notification area, no window). At logon the shell may not
    // be up yet or may be too busy to answer: a refused icon is kept and
    // tried again at the shell's next TaskbarCreated and every
    // kIconAddRetryMs, for at most the add limit.
    BOOL AddToTray(UINT callbackMessage, const std::string &tip, HICON icon, UINT id);
    // Told on the user-interface thread: `added` once the shell took the icon
    // the first time (within AddToTray when it took it at once), `gaveUp` when
    // the limit passed with no icon. Set before AddToTray.
    void OnIconAdd(std::function<void()> added, std::function<void()> gaveUp) {
        onAdded_ = std::move(added);
        onGaveUp_ = std::move(gaveUp);
    }
    // True while a refused icon waits for the shell.
    bool IconWaiting() const;
    // Both return false, doing nothing, before the icon was added. A tip or
    // image that the shell already shows is not sent again (the watchdog
    // sets both on every pass); one the shell refused is.
    // The text and image of the state (running or stopped): the icon shows
    // them with what the user has not seen.
    BOOL ChangeTip(const std::string &text);
    BOOL ChangeIcon(UINT resource);
    // What the user has not seen: the mark over the image and the lines of
    // the tooltip.
    void ShowUnseen(const TrayUnseen &unseen);
    // The tray window reads what is unseen with `read` whenever `message`
    // reaches it. User-interface thread, after AddToTray.
    void WatchUnseen(UINT message, TrayUnseen (*read)());
    BOOL ChooseDefaultMenuItem(UINT item, BOOL byPosition);
    void AttachPopup(CMsgWnd *window) { popup = window; }
    // The alert the icon's left click shows again.
    void RememberAlert(const std::string &text);
    std::string LastAlert() const;
    void RemoveFromTray();
    virtual LRESULT HandleTrayMessage(WPARAM wParam, LPARAM lParam);

    // A copy of the shell record as it stands, for tests and diagnostics.
    NOTIFYICONDATAA TrayData() const;
    bool IconAdded() const;
    // True when the shell took version 3 of its notifications for the icon.
    // User-interface thread, as everything below that talks to the mouse.
    bool KeyboardVersion() const;
    // How often the keyboard's menu gave the focus back to the notification
    // area after it closed.
    int FocusReturns() const { return focusReturns_; }

    // Where the shell has the icon on screen; Shell_NotifyIconGetRect's form.
    using IconRectQuery = HRESULT(WINAPI *)(const NOTIFYICONIDENTIFIER *, RECT *);
    // Tests stand in for a shell that knows; null asks the system's shell
    // (the call exists from Windows 7 on).
    void SetIconRectQuery(IconRectQuery query) { iconRectQuery_ = query; }
    // Shell_NotifyIcon's form. Tests stand in for a shell that refuses the
    // icon; null is the system's shell.
    using NotifyIconCall = BOOL(WINAPI *)(DWORD, PNOTIFYICONDATAA);
    void SetNotifyIconCall(NotifyIconCall call) { notifyIcon_ = call != nullptr ? call : Shell_NotifyIconA; }
    // How long a refused icon is tried again; tests shorten it.
    void SetIconAddLimit(DWORD ms) { addLimitMs_ = ms; }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT &result) override;

private:
    LRESULT OnTrayNotify(WPARAM wp, LPARAM lp) { return HandleTrayMessage(wp, lp); }
    LRESULT OnUnseenChanged(WPARAM, LPARAM);
    LRESULT OnTaskbarCreated(WPARAM, LPARAM);
    LRESULT OnTimer(WPARAM id, LPARAM);
    // One NIM_ADD of the record as it stands; the tip, image and mark that
    // changed while the icon waited go with it. User-interface thread.
    bool TryAdd();
    // Asks the shell for version 3 of its notifications.
    void AskForKeyboardVersion();
    // Both false when the menu resource is missing or has no submenu.
    // At the icon's rectangle when `atIcon` and the shell tells where it
    // is, else at the cursor.
    bool ShowMenu(UINT id, const win::Wnd &target, bool atIcon);
    bool RunDefaultEntry(UINT id, const win::Wnd &target);

    std::string lastAlert;
    CMsgWnd *popup = nullptr;
    NOTIFYICONDATAA trayData;
    BOOL iconAdded = FALSE;
    UINT defaultMenuItem = 0;
    BOOL defaultByPosition = TRUE;

    // Sends the state's tip and image under what is unseen.
    BOOL SendTip();
    BOOL SendIcon();
    bool IconRect(RECT &rect) const;

    // Whether the shell took the tip and the image that trayData holds.
    bool shellHasTip_ = false;
    bool shellHasIcon_ = false;
    UINT taskbarCreatedMessage_ = 0;
    TrayInputMemory input_;  // user-interface thread
    std::string stateTip_;   // as ChangeTip gave it
    UINT stateIcon_ = 0;     // as ChangeIcon gave it; 0 before the first
    TrayUnseen unseen_;
    UINT unseenMessage_ = 0;
    TrayUnseen (*readUnseen_)() = nullptr;
    IconRectQuery iconRectQuery_ = nullptr;
    NotifyIconCall notifyIcon_ = Shell_NotifyIconA;
    std::function<void()> onAdded_;
    std::function<void()> onGaveUp_;
    bool addWaiting_ = false;
    DWORD addStartedTick_ = 0;
    DWORD addLimitMs_;
    int focusReturns_ = 0;
};

// The one tray icon of the process; made before the application object.
extern CSystemTray trayIcon;
