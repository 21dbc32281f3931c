#include "win/MessageBoxes.h"

namespace {

// Fires once on the thread that showed the box; the quit message ends the
// box's modal loop, which then posts it again for us to find.
void CALLBACK QuitOnTimeout(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

}  // namespace

namespace win {

int TimedMessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style,
                    DWORD timeoutMs, int timeoutResult) {
    UINT_PTR timer = SetTimer(nullptr, 0, timeoutMs, QuitOnTimeout);
    int result = MessageBoxA(owner, text.c_str(), caption.c_str(), style);
    if (timer != 0) KillTimer(nullptr, timer);
    MSG msg;
    if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return timeoutResult;
    return result;
}

int OwnerlessMessageBox(const std::string &text, const std::string &caption, UINT style) {
    return MessageBoxA(nullptr, text.c_str(), caption.c_str(), style);
}

}  // namespace win
