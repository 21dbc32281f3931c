/*
 * Compares the name of the desktop receiving input with that of the calling thread's desktop, and
 * subscribes a window to session changes. The system functions are found by name at run time, so a
 * missing one leads to a fixed answer instead of a failed program start. Where the desktops cannot
 * be compared the answer is true, except when opening the input desktop is refused.
 */
#include "alerts/SessionLock.h"

#include <cstring>

#include "win/SystemLibrary.h"

namespace {

template <class Function>
Function FindInUser32(const char *name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

// Looked up at run time: the Windows 95 family has none of these.
struct DesktopCalls {
    HDESK(WINAPI *openInput)
    (DWORD, BOOL, ACCESS_MASK) = FindInUser32<decltype(openInput)>("OpenInputDesktop");
    HDESK(WINAPI *threadDesktop)(DWORD) = FindInUser32<decltype(threadDesktop)>("GetThreadDesktop");
    BOOL(WINAPI *objectInformation)
    (HANDLE, int, PVOID, DWORD,
     LPDWORD) = FindInUser32<decltype(objectInformation)>("GetUserObjectInformationA");
    BOOL(WINAPI *close)(HDESK) = FindInUser32<decltype(close)>("CloseDesktop");
    bool Complete() const {
        return openInput != nullptr && threadDesktop != nullptr && objectInformation != nullptr &&
               close != nullptr;
    }
};

bool DesktopName(const DesktopCalls &calls, HDESK desktop, char (&name)[256]) {
    DWORD needed = 0;
    // Zeroed, and one byte is held back from the call, so the name ends in a null whatever is
    // written.
    std::memset(name, 0, sizeof name);
    return calls.objectInformation(desktop, UOI_NAME, name, sizeof name - 1, &needed) != FALSE;
}

win::LazySystemLibrary &WtsApi() {
    // Never deleted, so it stays usable until the process ends.
    static win::LazySystemLibrary *library = new win::LazySystemLibrary("wtsapi32.dll");
    return *library;
}

}  // namespace

bool InputDesktopIsOurs() {
    static const DesktopCalls calls;
    if (!calls.Complete()) return true;
    HDESK input = calls.openInput(0, FALSE, DESKTOP_READOBJECTS);
    // The log-on desktop of a locked session cannot be opened by the user.
    if (input == nullptr) return GetLastError() == ERROR_CALL_NOT_IMPLEMENTED;
    char inputName[256];
    char ownName[256];
    const bool named = DesktopName(calls, input, inputName) &&
                       DesktopName(calls, calls.threadDesktop(GetCurrentThreadId()), ownName);
    // Only the opened handle is closed; the one from GetThreadDesktop needs no closing.
    calls.close(input);
    // With input on Winlogon and the thread on Default, the names differ and the result is false.
    return !named || lstrcmpiA(inputName, ownName) == 0;
}

bool WatchSessionChanges(HWND window) {
    using Register = BOOL(WINAPI *)(HWND, DWORD);
    const Register watch = WtsApi().Find<Register>("WTSRegisterSessionNotification");
    const DWORD thisSession = 0;  // NOTIFY_FOR_THIS_SESSION
    return watch != nullptr && watch(window, thisSession) != FALSE;
}

void StopWatchingSessionChanges(HWND window) {
    using Unregister = BOOL(WINAPI *)(HWND);
    const Unregister stop = WtsApi().Find<Unregister>("WTSUnRegisterSessionNotification");
    if (stop != nullptr) stop(window);
}
