#include "win/Com.h"

#include "win/SystemLibrary.h"

namespace win {

namespace {

// Never destroyed: a worker may still call in while the run-time runs the
// static destructors.
LazySystemLibrary &Ole32() {
    static LazySystemLibrary *library = new LazySystemLibrary("ole32.dll");
    return *library;
}

LazySystemLibrary &OleAut32() {
    static LazySystemLibrary *library = new LazySystemLibrary("oleaut32.dll");
    return *library;
}

// The loader's failure as a result; a missing library or function always
// fails, whatever the last error says.
HRESULT LoadFailure() {
    const DWORD error = GetLastError();
    return error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

HRESULT ComInitialize(DWORD flags) {
    auto call = Ole32().Find<decltype(&CoInitializeEx)>("CoInitializeEx");
    return call != nullptr ? call(nullptr, flags) : LoadFailure();
}

void ComUninitialize() {
    auto call = Ole32().Find<decltype(&CoUninitialize)>("CoUninitialize");
    if (call != nullptr) call();
}

HRESULT ComClassFromProgId(const wchar_t *progId, CLSID *classId) {
    auto call = Ole32().Find<decltype(&CLSIDFromProgID)>("CLSIDFromProgID");
    return call != nullptr ? call(progId, classId) : LoadFailure();
}

HRESULT ComCreateInstance(REFCLSID classId, DWORD context, REFIID iid, void **object) {
    auto call = Ole32().Find<decltype(&CoCreateInstance)>("CoCreateInstance");
    return call != nullptr ? call(classId, nullptr, context, iid, object) : LoadFailure();
}

HRESULT ComRun(IUnknown *object) {
    auto call = Ole32().Find<decltype(&OleRun)>("OleRun");
    return call != nullptr ? call(object) : LoadFailure();
}

HRESULT ComGetActiveObject(REFCLSID classId, IUnknown **object) {
    auto call = OleAut32().Find<decltype(&GetActiveObject)>("GetActiveObject");
    return call != nullptr ? call(classId, nullptr, object) : LoadFailure();
}

BSTR ComAllocString(const wchar_t *text) {
    auto call = OleAut32().Find<decltype(&SysAllocString)>("SysAllocString");
    return call != nullptr ? call(text) : nullptr;
}

void ComFreeString(BSTR text) {
    // Nothing to free can exist without the library: skip loading it for null.
    if (text == nullptr) return;
    auto call = OleAut32().Find<decltype(&SysFreeString)>("SysFreeString");
    if (call != nullptr) call(text);
}

void ComVariantInit(VARIANT *value) {
    auto call = OleAut32().Find<decltype(&VariantInit)>("VariantInit");
    if (call != nullptr) {
        call(value);
    } else {
        value->vt = VT_EMPTY;
    }
}

void ComVariantClear(VARIANT *value) {
    auto call = OleAut32().Find<decltype(&VariantClear)>("VariantClear");
    if (call != nullptr) call(value);
}

}  // namespace win
