#include "alerts/QuietTime.h"

#include <windows.h>

#include <utility>

#include "win/Locks.h"

namespace {

using StateQuery = HRESULT(WINAPI *)(int *);

StateQuery FindStateQuery() {
    HMODULE shell = GetModuleHandleA("shell32.dll");
    if (shell == nullptr) return nullptr;
    return reinterpret_cast<StateQuery>(
        reinterpret_cast<void *>(GetProcAddress(shell, "SHQueryUserNotificationState")));
}

// Set by tests on their own thread while the display loop may ask.
CriticalSectionLock &SourceLock() {
    static CriticalSectionLock lock;
    return lock;
}
NotificationStateSource &Source() {
    static NotificationStateSource source;
    return source;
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

void SetNotificationStateSource(NotificationStateSource source) {
    ScopedLock hold(&SourceLock());
    Source() = std::move(source);
}

bool PopupsAcceptedNow() {
    NotificationStateSource source;
    {
        ScopedLock hold(&SourceLock());
        source = Source();
    }
    return AcceptsPopups(source ? source() : QuerySystemNotificationState());
}
