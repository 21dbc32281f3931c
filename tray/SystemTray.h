// The notification-area icon: its tooltip and image, its menu, and the
// re-showing of the last alert. Where the shell offers it, the icon takes
// the keyboard too: Enter and Space run the menu's default entry, Shift+F10
// and the menu key open the menu.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "core/LockRanks.h"
#include "tray/TrayInput.h"
#include "win/Locks.h"
#include "win/Window.h"

class CMsgWnd;

class CSystemTray : public win::Window {
public:
    CSystemTray();
    ~CSystemTray() override;

    // Creates the tray window and adds the icon; true when the shell took it.
    BOOL AddToTray(UINT callbackMessage, const std::string &tip, HICON icon, UINT id);
    // Thread-safe: called from the user-interface and the watchdog threads.
    // Both return false, doing nothing, before the icon was added. A tip or
    // image that the shell already shows is not sent again (the watchdog
    // sets both on every pass); one the shell refused is.
    BOOL ChangeTip(const std::string &text);
    BOOL ChangeIcon(UINT resource);
    BOOL ChooseDefaultMenuItem(UINT item, BOOL byPosition);
    void AttachPopup(CMsgWnd *window) { popup = window; }
    // Thread-safe: called from the alert display thread.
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

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // Asks the shell for version 3 of its notifications; user-interface
    // thread, trayLock_ held.
    void AskForKeyboardVersion();
    // Both false when the menu resource is missing or has no submenu.
    bool ShowMenu(UINT id, const win::Wnd &target);
    bool RunDefaultEntry(UINT id, const win::Wnd &target);

    std::string lastAlert;
    CMsgWnd *popup = nullptr;
    NOTIFYICONDATAA trayData;
    BOOL iconAdded = FALSE;
    UINT defaultMenuItem = 0;
    BOOL defaultByPosition = TRUE;

    // Whether the shell took the tip and the image that trayData holds.
    bool shellHasTip_ = false;
    bool shellHasIcon_ = false;
    UINT taskbarCreatedMessage_ = 0;
    TrayInputMemory input_;                  // user-interface thread
    mutable CriticalSectionLock trayLock_{lockrank::kTrayIcon, "trayLock"};  // guards trayData, iconAdded and shellHas*
    mutable CriticalSectionLock alertLock_{lockrank::kLastAlert, "alertLock"}; // guards lastAlert
};

// The one tray icon of the process; made before the application object.
extern CSystemTray trayIcon;
