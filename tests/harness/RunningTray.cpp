#include "tests/harness/RunningTray.h"

namespace harness {

RunningTray::RunningTray(const std::string &homeName, const InstallOptions &options)
    : ownHome_(std::make_unique<Installation>(homeName, options)), home_(ownHome_.get()) {
    Start();
}

RunningTray::RunningTray(const Installation &home) : home_(&home) { Start(); }

void RunningTray::Start() {
    process = StartTray(*home_);
    frame = tray = popup = nullptr;
    if (!process.Started()) return;
    // A tray that ends before its windows are made (a second copy, an
    // installer at work) does not hold the test up for the whole wait.
    WaitFor(
        [&] {
            if (frame == nullptr) frame = FindFrame(Id());
            if (tray == nullptr) tray = FindTrayWindow(Id());
            if (popup == nullptr) popup = FindPopup(Id());
            return Ready() || process.WaitForExit(0);
        },
        kTrayStartTimeoutMs);
}

void RunningTray::Restart() {
    process.Terminate();
    Start();
}

bool RunningTray::WaitForNotice() const {
    return popup != nullptr &&
           WaitFor([&] { return IsWindowVisible(popup) != FALSE; }, kTrayStartTimeoutMs, 5);
}

bool RunningTray::DismissNotice() const {
    if (!WaitForNotice()) return false;
    ClickPopup();
    return WaitHidden();
}

bool RunningTray::WaitForText(const std::string &text, DWORD timeoutMs) const {
    return WaitFor([&] { return Popup().visible && Popup().text == text; }, timeoutMs, 5);
}

bool RunningTray::WaitHidden(DWORD timeoutMs) const {
    return WaitFor([&] { return !Popup().visible; }, timeoutMs, 5);
}

void RunningTray::ClickPopup() const {
    PostMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    PostMessageA(popup, WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
}

}  // namespace harness
