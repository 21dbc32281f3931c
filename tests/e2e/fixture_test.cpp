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
            FAIL() << "stopped half-way";
        },
        "stopped half-way");
    ASSERT_NE(trayId, 0u);
    ASSERT_TRUE(engineRan);
    EXPECT_FALSE(Runs(trayId, "BrimvaultTray.exe")) << "the tray outlived its fixture";
    EXPECT_EQ(CountProcesses("Brimvault.exe"), 0) << "the engine outlived the home";
    EXPECT_EQ(GetFileAttributesA(home.c_str()), INVALID_FILE_ATTRIBUTES) << home;
}
