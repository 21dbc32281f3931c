#include "win/SystemLibrary.h"

#include <string>

namespace win {

namespace {

// Known to the loader since the update that added the safe search flags
// (standard on Windows 8 and later); older loaders answer it with
// ERROR_INVALID_PARAMETER.
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

HMODULE LoadByFullPath(const char *name) {
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const std::string path = std::string(folder, length) + "\\" + name;
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

HMODULE LoadSystemLibrary(const char *name) {
    HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) module = LoadByFullPath(name);
    return module;
}

FARPROC LazySystemLibrary::FindAddress(const char *function) {
    HMODULE module = reinterpret_cast<HMODULE>(
        InterlockedCompareExchangePointer(reinterpret_cast<void *volatile *>(&module_), nullptr, nullptr));
    if (module == nullptr) {
        module = LoadSystemLibrary(name_);
        if (module == nullptr) return nullptr;
        // Two first uses at once both load; the loader counts references, and
        // the one that loses gives its reference back.
        HMODULE earlier = reinterpret_cast<HMODULE>(
            InterlockedCompareExchangePointer(reinterpret_cast<void *volatile *>(&module_), module, nullptr));
        if (earlier != nullptr) {
            FreeLibrary(module);
            module = earlier;
        }
    }
    return GetProcAddress(module, function);
}

}  // namespace win
