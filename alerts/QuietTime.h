// Whether the user may be shown a popup now: the system tells when the user
// is busy (a full-screen program, a presentation, quiet time after setup, a
// locked or screen-saved session). Popups are held meanwhile, not dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// The system's answers (the shell's notification states).
enum class NotificationState {
    NotPresent = 1,  // screen saver, locked session, another user's session in front
    Busy = 2,        // a full-screen program
    Direct3DFullScreen = 3,
    PresentationMode = 4,
    AcceptsNotifications = 5,
    QuietTime = 6,  // the first hour after a new user's first logon
    App = 7,        // a full-screen app of the Windows 8 kind
};

// True when a popup may show in that state. States this program does not
// know count as accepting, so a newer system never silences it for good.
bool AcceptsPopups(int state);

// Asks the system; where the question is missing (systems before Vista) or
// fails, the answer is AcceptsNotifications.
int QuerySystemNotificationState();

// A popup waiting for its turn, and the history's record of its message (0
// for none).
struct HeldPopup {
    std::string text;
    std::uint64_t recordId = 0;
    bool own = false;     // the program's own text, which has no level: shown whole
    bool notice = false;  // the program's start-up notice
};

// At most this many held popups show once the user may be disturbed again.
constexpr std::size_t kHeldPopupsShownAtMost = 3;

// "N more messages wait in Recent Messages." for the popups passed over that
// the history keeps.
std::string PassedOverPopupsText(std::size_t count);

// The popups held back while the user must not be disturbed. A long quiet
// time (a weekend's lock) must not end in hours of popups: only the newest
// few are kept, and the ones passed over are told of in one popup that
// sends the user to the history, which keeps every message. Not
// thread-safe: the display loop owns it.
class HeldPopups {
public:
    explicit HeldPopups(std::size_t keep = kHeldPopupsShownAtMost) : keep_(keep) {}

    void Hold(HeldPopup popup);
    bool Empty() const { return held_.empty() && passedOver_ == 0; }
    // The next popup to show, taken out: first the one that tells how many
    // were passed over, if any were, then the kept ones, oldest first.
    HeldPopup TakeNext();
    // Popups turned off: nothing held shows.
    void Clear();

private:
    std::size_t keep_;
    std::deque<HeldPopup> held_;
    std::size_t passedOver_ = 0;
};
