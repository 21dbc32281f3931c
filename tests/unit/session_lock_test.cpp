// The input desktop's answer, for real: this thread's desktop takes the
// input; a thread on another desktop, as the tray's would be on a locked
// session's, is told that it does not.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "alerts/SessionLock.h"

TEST(SessionLockTest, OnlyTheDesktopThatTakesTheInputIsOurs) {
    EXPECT_TRUE(InputDesktopIsOurs());

    HDESK other = CreateDesktopA("bv-session-lock-test", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ASSERT_NE(other, nullptr) << GetLastError();
    bool moved = false;
    bool ours = true;
    // A thread with no windows may move to another desktop.
    std::thread elsewhere([&] {
        moved = SetThreadDesktop(other) != FALSE;
        ours = InputDesktopIsOurs();
    });
    elsewhere.join();
    CloseDesktop(other);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(ours);
}
