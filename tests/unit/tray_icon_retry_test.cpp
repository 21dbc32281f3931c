// The icon at logon: a shell that refuses the icon at first (its taskbar not
// made yet, or too busy to answer) gets it later; the tray gives up only
// after the limit.
#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/unit/TestWindows.h"
#include "tray/SystemTray.h"

using testwin::PumpUntil;

namespace {

// The shell of the virtual display, refusing the next `refusals` adds.
int refusals = 0;
int addsTried = 0;
BOOL WINAPI RefusingShell(DWORD message, PNOTIFYICONDATAA data) {
    if (message == NIM_ADD) {
        ++addsTried;
        if (refusals > 0) {
            --refusals;
            return FALSE;
        }
    }
    return Shell_NotifyIconA(message, data);
}

// True when the shell of the display holds the tray's icon.
bool ShellHasIcon(const CSystemTray &tray) {
    NOTIFYICONDATAA data = tray.TrayData();
    data.uFlags = 0;
    return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

class IconRetryTest : public ::testing::Test {
protected:
    void SetUp() override {
        addsTried = 0;
        tray.SetNotifyIconCall(RefusingShell);
        tray.OnIconAdd([this] { ++added; }, [this] { ++gaveUp; });
    }
    void TearDown() override {
        tray.RemoveFromTray();
        refusals = 0;
    }
    BOOL Add() {
        HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_TRAY_RUNNING));
        return tray.AddToTray(WM_TRAYICON_NOTIFY, "tip", icon, IDR_TRAYMENU);
    }

    CSystemTray tray;
    int added = 0;
    int gaveUp = 0;
};

TEST_F(IconRetryTest, ARefusedIconComesWithTheNextTaskbar) {
    refusals = 1000;  // only the taskbar's own message brings it
    ASSERT_TRUE(Add());
    EXPECT_FALSE(tray.IconAdded());
    EXPECT_TRUE(tray.IconWaiting());
    EXPECT_EQ(added, 0);
    // The state set while the icon waits is what the icon comes with.
    EXPECT_FALSE(tray.ChangeTip("Brimvault stopped."));

    refusals = 0;
    tray.Send(RegisterWindowMessageA("TaskbarCreated"));
    EXPECT_TRUE(tray.IconAdded());
    EXPECT_FALSE(tray.IconWaiting());
    EXPECT_TRUE(ShellHasIcon(tray));
    EXPECT_STREQ(tray.TrayData().szTip, "Brimvault stopped.");
    EXPECT_EQ(added, 1);
    EXPECT_EQ(gaveUp, 0);
}

TEST_F(IconRetryTest, ABusyShellGetsTheIconOnALaterTry) {
    refusals = 2;
    ASSERT_TRUE(Add());
    EXPECT_FALSE(tray.IconAdded());
    // No TaskbarCreated: a shell that was only busy sends none.
    ASSERT_TRUE(PumpUntil([&] { return tray.IconAdded(); }, 10000)) << addsTried << " adds tried";
    EXPECT_EQ(addsTried, 3);
    EXPECT_TRUE(ShellHasIcon(tray));
    EXPECT_EQ(added, 1);
    // Added once: no more tries.
    PumpUntil([] { return false; }, 2500);
    EXPECT_EQ(addsTried, 3);
    EXPECT_EQ(gaveUp, 0);
}

TEST_F(IconRetryTest, WithNoShellTheTrayGivesUpAfterTheLimit) {
    refusals = 1000;
    tray.SetIconAddLimit(3000);
    ASSERT_TRUE(Add());
    ASSERT_TRUE(PumpUntil([&] { return gaveUp == 1; }, 10000));
    EXPECT_FALSE(tray.IconAdded());
    EXPECT_FALSE(tray.IconWaiting());
    EXPECT_GE(addsTried, 2) << "tried again before giving up";
    const int tries = addsTried;
    PumpUntil([] { return false; }, 2500);
    EXPECT_EQ(addsTried, tries) << "no tries after giving up";
    EXPECT_EQ(added, 0);
    EXPECT_EQ(gaveUp, 1);
}

TEST_F(IconRetryTest, AnIconTheShellTakesAtOnceIsToldAtOnce) {
    ASSERT_TRUE(Add());
    EXPECT_TRUE(tray.IconAdded());
    EXPECT_EQ(added, 1);
    EXPECT_EQ(addsTried, 1);
}

}  // namespace
