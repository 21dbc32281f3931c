// The real tray as the tests meet it: started from an installation, its
// hidden frame, its icon's window and its popup found. The tray is ended
// when this is destroyed, whatever stopped the test half-way, and a home laid
// out here is removed after it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "tests/harness/Harness.h"

namespace harness {

class RunningTray {
public:
    // From a home of its own, laid out as the options say.
    explicit RunningTray(const std::string &homeName = "Brimvault", const InstallOptions &options = {});
    // From the test's own home, which outlives this.
    explicit RunningTray(const Installation &home);
    RunningTray(const RunningTray &) = delete;
    RunningTray &operator=(const RunningTray &) = delete;

    const Installation &Home() const { return *home_; }
    DWORD Id() const { return process.Id(); }
    // Started, with the frame, the icon's window and the popup found.
    bool Ready() const {
        return process.Started() && frame != nullptr && tray != nullptr && popup != nullptr;
    }
    // Why the last start left the tray not ready (also written to the
    // standard error when it happened); empty while it is ready.
    const std::string &Why() const { return why_; }
    // Ends the tray and starts it again from the same home.
    void Restart();

    PopupState Popup() const { return ReadPopup(popup); }
    // The start-up notice shows once the message loop runs, after the
    // start-up pause.
    bool WaitForNotice() const;
    // The engine's grace after the icon came: the watchdog's first pass and
    // the start-up notice (when popups are on then) end it. The icon came
    // before the tray was found ready; waits till the grace is surely over,
    // for tests that change what its end reads, such as the popups' switch.
    void WaitForStartUpEnd() const;
    // Waits for the notice and clicks it away, which leaves the popup to the
    // alerts.
    bool DismissNotice() const;
    bool WaitForText(const std::string &text, DWORD timeoutMs = 15000) const;
    bool WaitHidden(DWORD timeoutMs = 3000) const;
    // A click on the popup, which hides it at once.
    void ClickPopup() const;

private:
    void Start();

    // Made before the process and so removed after it has ended.
    std::unique_ptr<Installation> ownHome_;
    const Installation *home_;
    std::string why_;
    DWORD readyTick_ = 0;

public:
    Process process;
    HWND frame = nullptr;
    HWND tray = nullptr;  // the icon's window
    HWND popup = nullptr;
};

}  // namespace harness
