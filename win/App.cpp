#include "win/App.h"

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

int App::RunMessageLoop() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        HWND main = MainWindow();
        if (main != nullptr && mainFrame_->Accelerators() != nullptr &&
            TranslateAcceleratorA(main, mainFrame_->Accelerators(), &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace win
