// One non-copyable owner per handle kind. Each closes what it holds exactly
// once; Detach hands the handle over without closing it.
#pragma once

#include <windows.h>

#include <cstdio>
#include <utility>

namespace win {

// Traits supplies the handle type, the value that means empty, the test for a handle worth
// closing, and the call that closes it. A handle is given up through Detach or Close, and both
// leave Invalid() behind.
template <class Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) : handle_(handle) {}
    ~UniqueHandle() { Close(); }
    UniqueHandle(const UniqueHandle &) = delete;
    UniqueHandle &operator=(const UniqueHandle &) = delete;
    UniqueHandle(UniqueHandle &&other) noexcept : handle_(other.Detach()) {}
    UniqueHandle &operator=(UniqueHandle &&other) noexcept {
        if (this != &other) Attach(other.Detach());
        return *this;
    }

    Handle Get() const { return handle_; }
    bool IsValid() const { return Traits::IsValid(handle_); }
    explicit operator bool() const { return IsValid(); }

    // Closes the handle held until now before it takes the new one, so the new one must not be the
    // handle already held.
    void Attach(Handle handle) {
        Close();
        handle_ = handle;
    }
    // The caller must close the result from here on; this owner's destructor then finds nothing to
    // close.
    Handle Detach() { return std::exchange(handle_, Traits::Invalid()); }
    void Close() {
        if (IsValid()) Traits::Close(handle_);
        handle_ = Traits::Invalid();
    }

private:
    Handle handle_ = Traits::Invalid();
};

struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    // CreateFile reports failure with INVALID_HANDLE_VALUE, CreateEvent with null: a failed result
    // of either kind can be attached and is not closed.
    static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};

struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { RegCloseKey(h); }
};

struct MenuTraits {
    using Handle = HMENU;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { DestroyMenu(h); }
};

template <class Object>
struct GdiTraits {
    using Handle = Object;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    // DeleteObject fails while the object is selected into a DC, so a ScopedSelect that uses it
    // must end first: declare it after the owner.
    static void Close(Handle h) { DeleteObject(h); }
};

struct ServiceHandleTraits {
    using Handle = SC_HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { CloseServiceHandle(h); }
};

struct FindHandleTraits {
    using Handle = HANDLE;
    // FindFirstFile fails with this value, not with null; a search handle needs FindClose, not
    // CloseHandle.
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { FindClose(h); }
};

struct LibraryTraits {
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    // Drops one reference; functions looked up in the library must not be called once it is
    // unloaded.
    static void Close(Handle h) { FreeLibrary(h); }
};

struct StdioFileTraits {
    using Handle = std::FILE *;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    // The result of fclose is dropped; a writer that must know whether the last buffered data was
    // written calls Detach and closes the file itself.
    static void Close(Handle h) { std::fclose(h); }
};

using ScopedHandle = UniqueHandle<KernelHandleTraits>;
using ScopedFindHandle = UniqueHandle<FindHandleTraits>;
using ScopedRegKey = UniqueHandle<RegKeyTraits>;
using ScopedMenu = UniqueHandle<MenuTraits>;
using ScopedFont = UniqueHandle<GdiTraits<HFONT>>;
using ScopedPen = UniqueHandle<GdiTraits<HPEN>>;
using ScopedBrush = UniqueHandle<GdiTraits<HBRUSH>>;
using ScopedServiceHandle = UniqueHandle<ServiceHandleTraits>;
using ScopedLibrary = UniqueHandle<LibraryTraits>;
using ScopedStdioFile = UniqueHandle<StdioFileTraits>;

// A device context from GetDC/GetWindowDC, released on destruction.
class ScopedWindowDC {
public:
    // hwnd must be the window the DC was obtained for, null for the screen's. dc may be null, and
    // nothing is released then.
    ScopedWindowDC(HWND hwnd, HDC dc) : hwnd_(hwnd), dc_(dc) {}
    ~ScopedWindowDC() {
        if (dc_ != nullptr) ReleaseDC(hwnd_, dc_);
    }
    ScopedWindowDC(const ScopedWindowDC &) = delete;
    ScopedWindowDC &operator=(const ScopedWindowDC &) = delete;
    HDC Get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// Selects an object into a DC and puts the old one back on destruction.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    // The DC must still exist here. Nested selections unwind in reverse: with A and then B
    // selected, B's owner puts A back, then A's owner the original object.
    ~ScopedSelect() { SelectObject(dc_, old_); }
    ScopedSelect(const ScopedSelect &) = delete;
    ScopedSelect &operator=(const ScopedSelect &) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace win
