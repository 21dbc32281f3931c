#include "win/App.h"

#include <algorithm>

#include "win/FrameWnd.h"

namespace win {

namespace {
App *currentApp = nullptr;
}

std::string LoadResourceString(UINT id) {
    char buffer[1024] = {};
    int length = LoadStringA(ResourceInstance(), id, buffer, sizeof buffer);
    return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

App::App(UINT nameResource) : nameResource_(nameResource) { currentApp = this; }

App::~App() {
    if (currentApp == this) currentApp = nullptr;
}

App *App::Current() { return currentApp; }

HWND App::MainWindow() const { return mainFrame_ != nullptr ? mainFrame_->Handle() : nullptr; }

int App::Run() {
    name_ = LoadResourceString(nameResource_);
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
