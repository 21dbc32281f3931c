// Message boxes shared by the subsystems.
#pragma once

#include <windows.h>

#include <string>

namespace win {

// A standard message box that closes itself after timeoutMs and then returns
// timeoutResult; otherwise the button the user chose. Call it on a thread
// that runs no message loop of its own: any quit message that reaches the
// thread while the box is up counts as the time-out.
int TimedMessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style,
                    DWORD timeoutMs, int timeoutResult);

// A standard message box with no owner window.
int OwnerlessMessageBox(const std::string &text, const std::string &caption, UINT style);

}  // namespace win
