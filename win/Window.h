// A thin non-owning window wrapper, and the base of windows whose messages
// reach virtual handlers of a C++ object.
#pragma once

#include <windows.h>

#include <string>

namespace win {

// Non-owning: copying it copies the handle, nothing is destroyed.
class Wnd {
public:
    Wnd() = default;
    explicit Wnd(HWND hwnd) : hwnd_(hwnd) {}

    HWND Handle() const { return hwnd_; }
    bool Exists() const { return hwnd_ != nullptr && IsWindow(hwnd_); }

    bool Show(int command) const { return ShowWindow(hwnd_, command) != FALSE; }
    bool IsVisible() const { return IsWindowVisible(hwnd_) != FALSE; }
    bool SetText(const std::string &text) const { return SetWindowTextA(hwnd_, text.c_str()) != FALSE; }
    std::string GetText() const;
    bool SetPos(HWND insertAfter, const RECT &r, UINT flags) const {
        return SetWindowPos(hwnd_, insertAfter, r.left, r.top, r.right - r.left, r.bottom - r.top, flags) !=
               FALSE;
    }
    bool StartTimer(UINT_PTR id, UINT ms) const { return SetTimer(hwnd_, id, ms, nullptr) != 0; }
    bool StopTimer(UINT_PTR id) const { return KillTimer(hwnd_, id) != FALSE; }
    bool Post(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const {
        return PostMessageA(hwnd_, msg, wp, lp) != FALSE;
    }
    LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return SendMessageA(hwnd_, msg, wp, lp); }
    bool Invalidate() const { return InvalidateRect(hwnd_, nullptr, FALSE) != FALSE; }
    bool ToForeground() const { return SetForegroundWindow(hwnd_) != FALSE; }
    // True when the calling thread is the one that owns the window.
    bool IsOwnThread() const { return GetWindowThreadProcessId(hwnd_, nullptr) == GetCurrentThreadId(); }

protected:
    HWND hwnd_ = nullptr;
};

// A window of ours: one static window procedure finds the object, stored at
// WM_NCCREATE, and hands every later message to WindowProc.
class Window : public Wnd {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    // Registers a window class that sends its messages to our procedure.
    // Registering a name twice is harmless.
    static bool RegisterWindowClass(const char *className, UINT classStyle = 0, HICON icon = nullptr,
                                    HCURSOR cursor = nullptr, HBRUSH background = nullptr);

    // Creates the window; PreCreateWindow may change any parameter first.
    bool Create(const char *className, const char *title, DWORD style, DWORD exStyle, const RECT &rect,
                HWND parent, HMENU menu);
    // The same by position and size, which may be CW_USEDEFAULT.
    bool Create(const char *className, const char *title, DWORD style, DWORD exStyle, int x, int y, int cx,
                int cy, HWND parent, HMENU menu);
    bool Destroy();

protected:
    // Called before the window is created; false cancels the creation.
    virtual bool PreCreateWindow(CREATESTRUCTA &) { return true; }
    // The window procedure of this object: the message map first, then the
    // default processing.
    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    // A class's message map: true when it handled the message.
    virtual bool OnMessage(UINT, WPARAM, LPARAM, LRESULT &) { return false; }
    LRESULT Default(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd_, msg, wp, lp); }

private:
    static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
};

// One entry of a message map: a message and the member that handles it.
template <class T>
struct MessageBinding {
    UINT message;
    LRESULT (T::*handler)(WPARAM, LPARAM);
};

// An entry of message 0 is unbound: a message numbered at run time that is
// not known yet.
template <class T, size_t N>
bool DispatchFromMap(T *self, const MessageBinding<T> (&map)[N], UINT msg, WPARAM wp, LPARAM lp,
                     LRESULT &result) {
    for (const auto &entry : map) {
        if (entry.message == msg && entry.message != 0) {
            result = (self->*entry.handler)(wp, lp);
            return true;
        }
    }
    return false;
}

// The module that holds the program's resources.
HINSTANCE ResourceInstance();

}  // namespace win
