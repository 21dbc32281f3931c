// Owners for the object library: an interface pointer, the library's
// initialisation on the calling thread, and a variant. Each gives back what it
// holds exactly once.
//
// The library's functions are reached through the calls below, which load it
// from the system folder on first use: only the mail program's automation and
// the shell's browser launch need it, and imported, it would be mapped at
// start-up with all it imports (some 1.5 MiB resident for the whole day).
// Where it cannot be loaded, each call fails with the loader's error.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#include "win/Handles.h"

namespace win {

HRESULT ComInitialize(DWORD flags);
void ComUninitialize();
HRESULT ComClassFromProgId(const wchar_t *progId, CLSID *classId);
HRESULT ComCreateInstance(REFCLSID classId, DWORD context, REFIID iid, void **object);
HRESULT ComRun(IUnknown *object);
HRESULT ComGetActiveObject(REFCLSID classId, IUnknown **object);
BSTR ComAllocString(const wchar_t *text);  // null when out of memory or unloadable
void ComFreeString(BSTR text);
void ComVariantInit(VARIANT *value);
void ComVariantClear(VARIANT *value);

template <class Interface>
struct ComTraits {
    using Handle = Interface *;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { h->Release(); }
};

template <class Interface>
using ComPtr = UniqueHandle<ComTraits<Interface>>;

// Asks an object for another of its interfaces; an empty owner on failure.
template <class Interface>
HRESULT QueryInto(IUnknown *object, REFIID iid, ComPtr<Interface> *out) {
    Interface *raw = nullptr;
    HRESULT result = object->QueryInterface(iid, reinterpret_cast<void **>(&raw));
    out->Attach(SUCCEEDED(result) ? raw : nullptr);
    return result;
}

// The library initialised for a single-threaded apartment on this thread for
// the owner's lifetime (with the caller's further flags). Only an initialisation that succeeded (S_OK, or
// S_FALSE when the thread already had one of the same kind) is undone: a
// thread that lives in another kind of apartment keeps it untouched.
class ComApartment {
public:
    explicit ComApartment(DWORD flags = COINIT_APARTMENTTHREADED) : result_(ComInitialize(flags)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) ComUninitialize();
    }
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
    HRESULT Result() const { return result_; }

private:
    HRESULT result_;
};

// A variant cleared (its string freed, its object released) on destruction.
class ScopedVariant {
public:
    ScopedVariant() { ComVariantInit(&value_); }
    ~ScopedVariant() { ComVariantClear(&value_); }
    ScopedVariant(const ScopedVariant &) = delete;
    ScopedVariant &operator=(const ScopedVariant &) = delete;
    VARIANT *Get() { return &value_; }
    const VARIANT &Value() const { return value_; }

private:
    VARIANT value_;
};

// Exception information filled in by a failed dispatch call; its texts are
// freed on destruction.
class ScopedExcepInfo {
public:
    ScopedExcepInfo() : info_() {}
    ~ScopedExcepInfo() {
        ComFreeString(info_.bstrSource);
        ComFreeString(info_.bstrDescription);
        ComFreeString(info_.bstrHelpFile);
    }
    ScopedExcepInfo(const ScopedExcepInfo &) = delete;
    ScopedExcepInfo &operator=(const ScopedExcepInfo &) = delete;
    EXCEPINFO *Get() { return &info_; }

private:
    EXCEPINFO info_;
};

}  // namespace win
