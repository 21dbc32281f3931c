// Quiet times: which of the system's notification states hold popups back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alerts/QuietTime.h"

TEST(QuietTimeTest, PopupsWaitWhileTheUserMustNotBeDisturbed) {
    struct Case {
        int state;
        bool accepted;
    } cases[] = {
        {1, false},  // not present: locked, screen saver
        {2, false},  // busy: a full-screen program
        {3, false},  // a full-screen game
        {4, false},  // presentation mode
        {5, true},   // accepts notifications
        {6, false},  // quiet time
        {7, false},  // a full-screen app
        {0, true},   // states this program does not know
        {8, true},  {-1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(AcceptsPopups(c.state), c.accepted);
    }
}

TEST(QuietTimeTest, HoldKeepsTheNewestFewAndCountsTheOthers) {
    struct Case {
        int held;
        bool notice;  // the start-up notice, which no record keeps, held first
        std::vector<std::string> shown;
    } cases[] = {
        {0, false, {}},
        {1, false, {"m1"}},
        {3, false, {"m1", "m2", "m3"}},
        {4, false, {"1 more message waits in Recent Messages.", "m2", "m3", "m4"}},
        {10, false, {"7 more messages wait in Recent Messages.", "m8", "m9", "m10"}},
        // The notice passed over is not in Recent Messages: not counted.
        {2, true, {"notice", "m1", "m2"}},
        {3, true, {"m1", "m2", "m3"}},
        {4, true, {"1 more message waits in Recent Messages.", "m2", "m3", "m4"}},
        {10, true, {"7 more messages wait in Recent Messages.", "m8", "m9", "m10"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + (c.notice ? " after the notice" : ""));
        HeldPopups held;
        if (c.notice) held.Hold({"notice", 0, true});
        for (int i = 1; i <= c.held; ++i) held.Hold({"m" + std::to_string(i), static_cast<std::uint64_t>(i)});
        std::vector<std::string> shown;
        while (!held.Empty()) {
            const HeldPopup next = held.TakeNext();
            // Only the messages carry their record; the count has none.
            EXPECT_EQ(next.recordId, next.text[0] == 'm' ? std::stoull(next.text.substr(1)) : 0u);
            shown.push_back(next.text);
        }
        EXPECT_EQ(shown, c.shown);
    }

    // Turned off, nothing held is left, the count neither.
    HeldPopups cleared;
    for (int i = 1; i <= 5; ++i) cleared.Hold({"m" + std::to_string(i), 0});
    cleared.Clear();
    EXPECT_TRUE(cleared.Empty());
    cleared.Hold({"after", 9});
    EXPECT_EQ(cleared.TakeNext().text, "after");
}
