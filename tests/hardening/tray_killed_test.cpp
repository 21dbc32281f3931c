// The real tray ended with TerminateProcess while its alert switch is being
// turned: the file must be the old one or a new one, whole, and the next
// start must read it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <random>
#include <string>

#include "tests/hardening/hardening_support.h"
#include "tests/hardening/tray_switch.h"
#include "tests/harness/Harness.h"
#include "tests/harness/RunningTray.h"

using namespace harness;

namespace {

const char kConfName[] = "WebConsoleConfiguration.conf";
// Alerts off: the first turn asks nothing and writes at once.
const char kOriginal[] = "webconsoleport=6060\r\nIPCAlerts=0\r\n\r\n#note\r\nHTTPSPort=6061";
const char kOthers[] = "webconsoleport=6060\r\n\r\n#note\r\nHTTPSPort=6061\r\n";

}  // namespace

TEST(TrayKilledTest, KilledWhileTurningTheSwitchTheNextStartReadsAWholeFile) {
    InstallOptions options;
    options.standIns = true;
    Installation installation("Brimvault", options);
    ASSERT_TRUE(installation.Complete());
    const std::string conf = installation.Home() + "\\conf";
    const std::string path = conf + "\\" + kConfName;
    ASSERT_TRUE(WriteTextFile(path, kOriginal));
    const std::string off = std::string(kOthers) + "IPCAlerts=0\r\n";
    const std::string on = std::string(kOthers) + "IPCAlerts=1\r\n";

    const unsigned seed =
        static_cast<unsigned>(hardening::EnvironmentNumber("BV_KILL_SEED", static_cast<int>(GetTickCount())));
    std::mt19937 random(seed);

    DWORD delayMs = 0;
    {
        RunningTray tray(installation);
        ASSERT_TRUE(tray.Ready());
        // The armed watchdog starts the engine as the start-up pause ends;
        // the command is handled from then on.
        ASSERT_TRUE(WaitFor([] { return CountProcesses("Brimvault.exe") > 0; }, kTrayStartTimeoutMs));
        // Whole turns first: the switch must answer before a kill means
        // anything. Turning on asks nothing, so its time from the command to
        // the new file is steady: the third turn measures it, and the fifth
        // is cut off at a random moment within that time.
        ASSERT_TRUE(hardening::TurnSwitch(tray, false, path, 5000))
            << "the alert switch (command " << ID_TOGGLE_ALERTS << ") does not answer";
        ASSERT_EQ(hardening::ReadBytes(path), on);
        ASSERT_TRUE(hardening::TurnSwitch(tray, true, path, 5000));
        ASSERT_EQ(hardening::ReadBytes(path), off);
        const std::string stamp = hardening::FileStamp(path);
        const DWORD began = GetTickCount();
        ASSERT_TRUE(hardening::BeginSwitchTurn(tray, false, 5000));
        ASSERT_TRUE(WaitFor([&] { return hardening::FileStamp(path) != stamp; }, 5000, 1));
        const DWORD turnMs = GetTickCount() - began;
        ASSERT_EQ(hardening::ReadBytes(path), on);
        ASSERT_TRUE(hardening::TurnSwitch(tray, true, path, 5000));
        ASSERT_EQ(hardening::ReadBytes(path), off);

        delayMs = std::uniform_int_distribution<DWORD>(0, turnMs)(random);
        ASSERT_TRUE(hardening::BeginSwitchTurn(tray, false, 5000));
        Sleep(delayMs);
        ASSERT_TRUE(TerminateProcess(tray.process.Handle(), 9));
        ASSERT_TRUE(tray.process.WaitForExit(10000));
        std::printf("a turn on takes %lu ms from the command to the new file\n",
                    static_cast<unsigned long>(turnMs));
    }
    KillProcesses("Brimvault.exe");

    const std::string bytes = hardening::ReadBytes(path);
    ASSERT_TRUE(bytes == on || bytes == off) << "not a whole file:\n" << bytes.substr(0, 400);
    int leftovers = 0;
    for (const std::string &name : hardening::ListFolder(conf)) {
        if (name != kConfName) ++leftovers;
    }
    EXPECT_LE(leftovers, 1);
    std::printf("tray killed %lu ms into a turn on (seed %u): the file says %s, %d temporary file left\n",
                static_cast<unsigned long>(delayMs), seed, bytes == on ? "on" : "off", leftovers);

    // The next start reads the file: the notice shows exactly when it says
    // on. The armed watchdog starts the engine as the start-up pause ends.
    const bool savedOn = bytes == on;
    RunningTray tray(installation);
    ASSERT_TRUE(tray.Ready());
    ASSERT_TRUE(WaitFor([] { return CountProcesses("Brimvault.exe") > 0; }, kTrayStartTimeoutMs));
    EXPECT_EQ(WaitFor([&] { return IsWindowVisible(tray.popup) != FALSE; }, 4000), savedOn);

    // Its first turn removes what the kill left.
    ASSERT_TRUE(hardening::TurnSwitch(tray, savedOn, path, 5000));
    EXPECT_EQ(hardening::ReadBytes(path), savedOn ? off : on);
    EXPECT_EQ(hardening::ListFolder(conf), std::vector<std::string>{kConfName});
}
