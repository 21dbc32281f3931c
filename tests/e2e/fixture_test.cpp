// The harness's running tray ends what it started even when an assertion
// stops the test half-way: the tray, its stand-ins and its home.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/harness/Harness.h"
#include "tests/harness/RunningTray.h"

using namespace harness;

namespace {

// What the stopped test saw; the statement under test may touch only
// statics.
DWORD trayId = 0;
std::string home;
bool engineRan = false;

bool Runs(DWORD id, const char *exe) {
    const std::vector<DWORD> ids = ProcessIdsNamed(exe);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

TEST(FixtureTest, AnAssertionThatStopsTheTestLeavesNoTrayNoEngineAndNoHome) {
    KillProcesses("Brimvault.exe");
    EXPECT_FATAL_FAILURE(
        {
            InstallOptions options;
            options.standIns = true;
            RunningTray tray("Brimvault Fixture Home", options);
            trayId = tray.Id();
            home = tray.Home().Home();
            ASSERT_TRUE(tray.Ready());
            // The armed watchdog starts the engine from the home as the
            // start-up pause ends.
            engineRan = WaitFor([] { return CountProcesses("Brimvault.exe") > 0; }, kTrayStartTimeoutMs);
            // The web server's command follows the engine at once. Under Wine a
            // program whose parent is ended in the middle of starting it can
            // stay half-made, out of the process list and holding its folder:
            // this test stops once the start is over.
            WaitFor([&] { return !ReadTextFile(tray.Home().Home() + "\\apache\\Apache.log").empty(); },
                    kTrayStartTimeoutMs);
            FAIL() << "stopped half-way";
        },
        "stopped half-way");
    ASSERT_NE(trayId, 0u);
    ASSERT_TRUE(engineRan);
    EXPECT_FALSE(Runs(trayId, "BrimvaultTray.exe")) << "the tray outlived its fixture";
    EXPECT_EQ(CountProcesses("Brimvault.exe"), 0) << "the engine outlived the home";
    EXPECT_EQ(GetFileAttributesA(home.c_str()), INVALID_FILE_ATTRIBUTES) << home;
}

TEST(FixtureTest, ARestartTalksToTheNewTrayOnly) {
    RunningTray t("Brimvault Restart Home");
    ASSERT_TRUE(t.Ready()) << t.Why();
    const DWORD first = t.Id();
    const HWND firstFrame = t.frame;
    t.Restart();
    ASSERT_TRUE(t.Ready()) << t.Why();
    EXPECT_NE(t.Id(), first);
    EXPECT_FALSE(Runs(first, "BrimvaultTray.exe")) << "the first tray still ran beside the second";
    EXPECT_NE(t.frame, firstFrame);
    for (HWND window : {t.frame, t.tray, t.popup}) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        EXPECT_EQ(owner, t.Id());
    }
}

TEST(FixtureTest, ATrayThatIsNotReadySaysWhy) {
    RunningTray first("Brimvault First Home");
    ASSERT_TRUE(first.Ready()) << first.Why();
    EXPECT_EQ(first.Why(), "");
    // A second copy leaves at once: the record names how it ended and which
    // tray ran instead.
    RunningTray second("Brimvault Second Home");
    ASSERT_FALSE(second.Ready());
    EXPECT_NE(second.Why().find(" ended with code 0; "), std::string::npos) << second.Why();
    EXPECT_NE(second.Why().find("trays running: " + std::to_string(first.Id()) + ";"), std::string::npos)
        << second.Why();
    EXPECT_NE(second.Why().find("the shell's taskbar is there"), std::string::npos) << second.Why();
}
