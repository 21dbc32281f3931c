/*
 * Decides whether a popup may show now and queues those that must wait. The query turns a missing
 * function or a failed call into the accepting state, and AcceptsPopups judges the number it
 * returns. Hold and TakeNext share the queue and the count of dropped entries, so one summary
 * popup comes out before the kept ones.
 */
#include "alerts/QuietTime.h"

#include <windows.h>

#include <utility>

#include "core/Texts.h"
#include "res/resource.h"

namespace {

using StateQuery = HRESULT(WINAPI *)(int *);

StateQuery FindStateQuery() {
    HMODULE shell = GetModuleHandleA("shell32.dll");
    if (shell == nullptr) return nullptr;
    return reinterpret_cast<StateQuery>(
        reinterpret_cast<void *>(GetProcAddress(shell, "SHQueryUserNotificationState")));
}

}  // namespace

// The number is cast unchecked, so values outside the enum reach the default: 0 or 8 gives true.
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

std::string PassedOverPopupsText(std::size_t count) {
    return Text(count == 1 ? IDS_MORE_MESSAGE : IDS_MORE_MESSAGES, {std::to_string(count)});
}

void HeldPopups::Hold(HeldPopup popup) {
    held_.push_back(std::move(popup));
    // With room for 3, holding five recorded popups drops the two oldest and leaves passedOver_ at
    // 2.
    while (held_.size() > keep_) {
        // Only what the history keeps is told of as waiting there: the
        // program's own notice, which it does not keep, just goes.
        if (held_.front().recordId != 0) ++passedOver_;
        held_.pop_front();
    }
}

HeldPopup HeldPopups::TakeNext() {
    // Stays as it is, with empty text, when nothing is held.
    HeldPopup next;
    if (passedOver_ > 0) {
        // No record: the messages themselves stay unseen in the history.
        next.text = PassedOverPopupsText(passedOver_);
        next.own = true;
        passedOver_ = 0;
    } else if (!held_.empty()) {
        next = std::move(held_.front());
        held_.pop_front();
    }
    return next;
}

void HeldPopups::Clear() {
    held_.clear();
    passedOver_ = 0;
}

int QuerySystemNotificationState() {
    // Looked up once, on the first call; a null result is kept as well.
    static const StateQuery query = FindStateQuery();
    const int accepts = static_cast<int>(NotificationState::AcceptsNotifications);
    if (query == nullptr) return accepts;
    int state = accepts;
    if (FAILED(query(&state))) return accepts;
    return state;
}
