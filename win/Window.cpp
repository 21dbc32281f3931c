/*
 * Ties window handles to C++ objects. Create passes the object's address along with the creation
 * call, and StaticWindowProc stores it as a window property at WM_NCCREATE. Later messages look
 * the property up and go through WindowProc to OnMessage, then to the default processing if
 * unhandled. The tie ends at WM_NCDESTROY, or earlier in the destructor.
 */
#include "win/Window.h"

#include <vector>

namespace win {

namespace {
const char kObjectProperty[] = "win.Window";
}

HINSTANCE ResourceInstance() { return GetModuleHandleA(nullptr); }

std::string Wnd::GetText() const {
    int length = GetWindowTextLengthA(hwnd_);
    if (length <= 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    // The count passed includes the terminator: a length of 3 needs a buffer of 4. The reported
    // length may exceed the real text, so the number copied decides the size of the string.
    int copied = GetWindowTextA(hwnd_, buffer.data(), length + 1);
    return std::string(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

Window::~Window() {
    if (Exists()) {
        // Unhook first: the object is half destroyed, its handlers must not run.
        RemovePropA(hwnd_, kObjectProperty);
        DestroyWindow(hwnd_);
    }
}

bool Window::RegisterWindowClass(const char *className, UINT classStyle, HICON icon, HCURSOR cursor,
                                 HBRUSH background) {
    WNDCLASSA existing;
    // A class already known by this name is kept as it is, and the other arguments are then
    // ignored.
    if (GetClassInfoA(ResourceInstance(), className, &existing)) return true;
    WNDCLASSA wc = {};
    wc.style = classStyle;
    wc.lpfnWndProc = StaticWindowProc;
    wc.hInstance = ResourceInstance();
    wc.hIcon = icon;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    return RegisterClassA(&wc) != 0;
}

bool Window::Create(const char *className, const char *title, DWORD style, DWORD exStyle, const RECT &rect,
                    HWND parent, HMENU menu) {
    return Create(className, title, style, exStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent, menu);
}

bool Window::Create(const char *className, const char *title, DWORD style, DWORD exStyle, int x, int y,
                    int cx, int cy, HWND parent, HMENU menu) {
    CREATESTRUCTA cs = {};
    cs.lpszClass = className;
    cs.lpszName = title;
    cs.style = static_cast<LONG>(style);
    cs.dwExStyle = exStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.hwndParent = parent;
    cs.hMenu = menu;
    cs.hInstance = ResourceInstance();
    if (!PreCreateWindow(cs)) return false;
    // Reads each value back from cs, since PreCreateWindow may have changed it. The last argument
    // reaches StaticWindowProc as lpCreateParams.
    HWND created = CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style),
                                   cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, this);
    return created != nullptr;
}

// DestroyWindow fails when called from a thread other than the one that created the window, and
// the result is then false.
bool Window::Destroy() { return Exists() && DestroyWindow(hwnd_) != FALSE; }

LRESULT Window::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // Stays 0 when OnMessage handles a message without setting a result.
    LRESULT result = 0;
    if (OnMessage(msg, wp, lp, result)) return result;
    return Default(msg, wp, lp);
}

LRESULT CALLBACK Window::StaticWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto *cs = reinterpret_cast<CREATESTRUCTA *>(lp);
        auto *self = static_cast<Window *>(cs->lpCreateParams);
        if (self != nullptr) {
            // Set before the message is dispatched, because Default and the handlers already need
            // the handle during creation, before CreateWindowExA has returned.
            self->hwnd_ = hwnd;
            SetPropA(hwnd, kObjectProperty, self);
        }
    }
    auto *self = static_cast<Window *>(GetPropA(hwnd, kObjectProperty));
    // Messages before WM_NCCREATE (WM_GETMINMAXINFO) have no object yet.
    if (self == nullptr) return DefWindowProcA(hwnd, msg, wp, lp);
    LRESULT result = self->WindowProc(msg, wp, lp);
    // The last message a window gets. The tie is cut only after WindowProc has run, as Default
    // still uses hwnd_; afterwards Exists() is false.
    if (msg == WM_NCDESTROY) {
        RemovePropA(hwnd, kObjectProperty);
        self->hwnd_ = nullptr;
    }
    return result;
}

}  // namespace win
