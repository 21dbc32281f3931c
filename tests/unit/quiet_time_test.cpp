// Quiet times: which of the system's notification states hold popups back.
#include <gtest/gtest.h>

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
