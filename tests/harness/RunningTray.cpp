#include "tests/harness/RunningTray.h"

#include "control/Watchdog.h"

#include <cstdio>
#include <sstream>

namespace harness {

namespace {

// The shell's taskbar, which holds the notification area.
bool ShellTrayThere() { return FindWindowA("Shell_TrayWnd", nullptr) != nullptr; }

}  // namespace

RunningTray::RunningTray(const std::string &homeName, const InstallOptions &options)
    : ownHome_(std::make_unique<Installation>(homeName, options)), home_(ownHome_.get()) {
    Start();
}

RunningTray::RunningTray(const Installation &home) : home_(&home) { Start(); }

void RunningTray::Start() {
    const DWORD began = GetTickCount();
    SetLastError(0);
    process = StartTray(*home_);
    const DWORD startError = GetLastError();
    frame = tray = popup = nullptr;
    why_.clear();
    if (process.Started()) {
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
    if (Ready()) {
        readyTick_ = GetTickCount();
        return;
    }
    // What a failure needs to be understood afterwards, taken now.
    std::ostringstream why;
    why << "the tray of " << home_->Home() << " was not ready after " << GetTickCount() - began << " ms: ";
    if (!home_->Complete()) why << "its installation is incomplete; ";
    DWORD code = 0;
    if (!process.Started())
        why << "it could not be started (error " << startError << ")";
    else if (process.WaitForExit(0, &code))
        why << "process " << Id() << " ended with code " << code;
    else
        why << "process " << Id() << " still runs";
    why << "; windows found: frame " << (frame != nullptr) << ", icon " << (tray != nullptr) << ", popup "
        << (popup != nullptr) << "; trays running:";
    for (DWORD id : ProcessIdsNamed("BrimvaultTray.exe")) why << ' ' << id;
    why << "; the shell's taskbar " << (ShellTrayThere() ? "is there" : "is missing");
    why_ = why.str();
    std::fprintf(stderr, "%s\n", why_.c_str());
    std::fflush(stderr);
}

void RunningTray::Restart() {
    process.Terminate();
    Start();
}

bool RunningTray::WaitForNotice() const {
    return popup != nullptr &&
           WaitFor([&] { return IsWindowVisible(popup) != FALSE; }, kTrayStartTimeoutMs, 5);
}

void RunningTray::WaitForStartUpEnd() const {
    // The grace's timer fires once the tray's queue is otherwise empty; a
    // moment's slack covers a busy machine, and a sent message makes sure the
    // loop has come round since.
    const DWORD since = GetTickCount() - readyTick_;
    const DWORD end = kEngineGraceMs + 2000;
    if (since < end) Sleep(end - since);
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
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
