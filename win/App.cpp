/*
 * Carries the program from start to exit: Run loads the name, lets InitInstance set up, then pumps
 * messages and hands the loop's result to ExitInstance. A message is offered first to the main
 * frame's accelerators, then to the registered dialog-key windows, and is translated and
 * dispatched if neither takes it. The constructor publishes the object through currentApp, which
 * Current returns.
 */
#include "win/App.h"

#include <algorithm>

#include "win/FrameWnd.h"

namespace win {

namespace {
App *currentApp = nullptr;
}

std::string LoadResourceString(UINT id) {
    // The resource itself, read in place: a translated text may be longer
    // than any buffer picked here. Resources hold UTF-16; the program speaks
    // the ANSI code page, as LoadStringA would.
    const wchar_t *text = nullptr;
    // A buffer size of 0 makes LoadStringW store a pointer to the read-only resource in text
    // instead of copying. That string need not end in a zero, so its length goes along to both
    // conversions.
    const int length = LoadStringW(ResourceInstance(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) return std::string();
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string converted(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, &converted[0], bytes, nullptr, nullptr);
    return converted;
}

App::App(UINT nameResource) : nameResource_(nameResource) { currentApp = this; }

App::~App() {
    if (currentApp == this) currentApp = nullptr;
}

App *App::Current() { return currentApp; }

HWND App::MainWindow() const { return mainFrame_ != nullptr ? mainFrame_->Handle() : nullptr; }

int App::Run() {
    name_ = LoadResourceString(nameResource_);
    // A false return skips both the loop and ExitInstance.
    if (!InitInstance()) return 0;
    return ExitInstance(RunMessageLoop());
}

void App::AddDialogKeysWindow(HWND window) {
    if (std::find(dialogKeysWindows_.begin(), dialogKeysWindows_.end(), window) == dialogKeysWindows_.end())
        dialogKeysWindows_.push_back(window);
}

void App::RemoveDialogKeysWindow(HWND window) {
    dialogKeysWindows_.erase(std::remove(dialogKeysWindows_.begin(), dialogKeysWindows_.end(), window),
                             dialogKeysWindows_.end());
}

bool App::TakeDialogKey(MSG &msg) {
    if (msg.hwnd == nullptr) return false;
    for (HWND window : dialogKeysWindows_) {
        if ((msg.hwnd == window || IsChild(window, msg.hwnd)) && IsDialogMessageA(window, &msg)) return true;
    }
    return false;
}

int App::RunMessageLoop() {
    MSG msg;
    // Ends on WM_QUIT (0), whose wParam is the exit code, and on failure (-1).
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        HWND main = MainWindow();
        if (main != nullptr && mainFrame_->Accelerators() != nullptr &&
            TranslateAcceleratorA(main, mainFrame_->Accelerators(), &msg))
            continue;
        if (TakeDialogKey(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace win
