// Owners for the object library: an interface pointer, the library's
// initialisation on the calling thread, and a variant. Each gives back what it
// holds exactly once.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#include "win/Handles.h"

namespace win {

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
// the owner's lifetime. Only an initialisation that succeeded (S_OK, or
// S_FALSE when the thread already had one of the same kind) is undone: a
// thread that lives in another kind of apartment keeps it untouched.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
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
    ScopedVariant() { VariantInit(&value_); }
    ~ScopedVariant() { VariantClear(&value_); }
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
        SysFreeString(info_.bstrSource);
        SysFreeString(info_.bstrDescription);
        SysFreeString(info_.bstrHelpFile);
    }
    ScopedExcepInfo(const ScopedExcepInfo &) = delete;
    ScopedExcepInfo &operator=(const ScopedExcepInfo &) = delete;
    EXCEPINFO *Get() { return &info_; }

private:
    EXCEPINFO info_;
};

}  // namespace win
