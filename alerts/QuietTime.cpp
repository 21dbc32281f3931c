#include "alerts/QuietTime.h"

#include <windows.h>

namespace {

using StateQuery = HRESULT(WINAPI *)(int *);

StateQuery FindStateQuery() {
    HMODULE shell = GetModuleHandleA("shell32.dll");
    if (shell == nullptr) return nullptr;
    return reinterpret_cast<StateQuery>(
        reinterpret_cast<void *>(GetProcAddress(shell, "SHQueryUserNotificationState")));
}

}  // namespace

bool AcceptsPopups(int state) {
    switch (static_cast<NotificationState>(state)) {
        case NotificationState::NotPresent:
        case NotificationState::Busy:
        case NotificationState::Direct3DFullScreen:
        case NotificationState::PresentationMode:
        case NotificationState::QuietTime:
        case NotificationState::App:
            return false;
        default:
            return true;
    }
}

int QuerySystemNotificationState() {
    static const StateQuery query = FindStateQuery();
    const int accepts = static_cast<int>(NotificationState::AcceptsNotifications);
    if (query == nullptr) return accepts;
    int state = accepts;
    if (FAILED(query(&state))) return accepts;
    return state;
}
