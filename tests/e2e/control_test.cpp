// Starting and stopping the engine from the running tray, the watchdog at its
// real timing, the single-copy rule and the update guard. No engine service
// is installed here: the engine runs as a plain program.
#include <gtest/gtest.h>

#include <string>

#include "control/UpdateGuard.h"
#include "tests/harness/Harness.h"
#include "tests/harness/RunningTray.h"

using namespace harness;

namespace {

const char kEngine[] = "Brimvault.exe";

bool EngineRuns() { return CountProcesses(kEngine) > 0; }

// The engine stand-in of an earlier test must not leak into the next.
struct NoEngineAround {
    NoEngineAround() { KillProcesses(kEngine); }
    ~NoEngineAround() { KillProcesses(kEngine); }
};

// The engine's and the web server's stand-ins in the home.
InstallOptions WithStandIns() {
    InstallOptions options;
    options.standIns = true;
    return options;
}

std::string ApacheLog(const Installation &installation) {
    return ReadTextFile(installation.Home() + "\\apache\\Apache.log");
}

size_t CountOccurrences(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

TEST(ControlTest, SecondCopyEndsWithCodeZeroAndTheFirstGoesOn) {
    RunningTray first("Brimvault");
    ASSERT_TRUE(first.Ready());
    Process second = StartTray(first.Home());
    DWORD code = 0xdeadbeef;
    ASSERT_TRUE(second.WaitForExit(15000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(first.process.WaitForExit(0));
}

TEST(ControlTest, TwoCopiesStartedTogetherLeaveExactlyOne) {
    Installation installation("Brimvault");
    // As a Run key and a Startup-folder shortcut do at logon.
    Process copies[2] = {StartTray(installation), StartTray(installation)};
    ASSERT_TRUE(copies[0].Started() && copies[1].Started());
    ASSERT_TRUE(
        WaitFor([&] { return copies[0].WaitForExit(0) || copies[1].WaitForExit(0); }, kTrayStartTimeoutMs))
        << "neither copy ended";
    const int ended = copies[0].WaitForExit(0) ? 0 : 1;
    DWORD code = 0xdeadbeef;
    ASSERT_TRUE(copies[ended].WaitForExit(0, &code));
    EXPECT_EQ(code, 0u);
    const Process &survivor = copies[1 - ended];
    EXPECT_NE(WaitForWindow(survivor.Id(), FindTrayWindow, kTrayStartTimeoutMs), nullptr);
    EXPECT_FALSE(survivor.WaitForExit(2000)) << "the other copy must go on";
}

TEST(ControlTest, CloseEndsTheTrayCleanlyWhileTheWatchdogIsBusy) {
    NoEngineAround clean;
    RunningTray tray("Brimvault", WithStandIns());
    ASSERT_TRUE(tray.Home().Complete());
    ASSERT_TRUE(tray.Ready());
    // The watchdog's first pass brings the engine up; once it is gone the
    // next pass stops in its restart question.
    ASSERT_TRUE(WaitFor(EngineRuns, 30000));
    KillProcesses(kEngine);
    ASSERT_TRUE(WaitForMessageBox(tray.Id(), 25000, nullptr));

    ASSERT_TRUE(PostMessageA(tray.frame, WM_CLOSE, 0, 0));
    DWORD code = 0xdeadbeef;
    ASSERT_TRUE(tray.process.WaitForExit(3000, &code)) << "the tray did not end";
    EXPECT_EQ(code, 0u) << "a crash ends with an exception code";
    Sleep(1000);
    EXPECT_FALSE(EngineRuns()) << "the unanswered question must not restart the engine after the end";
}

// The engine as a service that takes 25 s to shut down, as while a backup is
// being ended. After a stop from the tray the watchdog must not take it for
// an engine that came back, re-arm, and then restart it.
TEST(ControlTest, SlowServiceStopIsNotUndoneByTheWatchdog) {
    NoEngineAround clean;
    Installation installation("Brimvault", WithStandIns());
    ASSERT_TRUE(installation.Complete());
    TestService engine("Brimvault", installation.Home() + "\\bin\\Brimvault.exe", "--stop-delay-ms 25000");
    ASSERT_TRUE(engine.Installed());
    RunningTray tray(installation);
    ASSERT_TRUE(tray.Ready());
    ASSERT_TRUE(WaitFor([&] { return engine.State() == SERVICE_RUNNING; }, 30000))
        << "the watchdog's first pass starts the service";

    ASSERT_TRUE(PostCommand(tray.frame, 32772));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(tray.Id(), 5000, &box));
    ASSERT_TRUE(PressButton(box, IDYES));
    ASSERT_TRUE(WaitFor([&] { return engine.State() == SERVICE_STOP_PENDING; }, 5000));

    const DWORD stopped = GetTickCount();
    bool asked = false;
    bool restarted = false;
    bool wentDown = false;
    while (GetTickCount() - stopped < 60000) {
        asked = asked || !FindMessageBoxes(tray.Id()).empty();
        wentDown = wentDown || engine.State() == SERVICE_STOPPED;
        restarted = restarted || (wentDown && engine.State() != SERVICE_STOPPED);
        Sleep(250);
    }
    EXPECT_TRUE(wentDown) << "the service never finished stopping";
    EXPECT_FALSE(asked) << "the watchdog asked to restart an engine the user stopped";
    EXPECT_FALSE(restarted) << "the watchdog restarted an engine the user stopped";
}

TEST(ControlTest, RunningInstallerNamedInTheProgressFileEndsTheTray) {
    Installation installation("Brimvault");
    // This test program runs, so it stands for the installer at work.
    ASSERT_TRUE(WriteTextFile(installation.Home() + "\\" + kProgressFileName,
                              "50\r\nC:\\Setup Files\\bv_e2e_tests.exe\r\n"));
    Process tray = StartTray(installation);
    DWORD code = 0xdeadbeef;
    ASSERT_TRUE(tray.WaitForExit(15000, &code));
    EXPECT_EQ(code, 0u);
}

TEST(ControlTest, StartAndStopFromTheMenu) {
    NoEngineAround clean;
    InstallOptions options = WithStandIns();
    options.disarmed = true;
    Installation installation("Brimvault", options);
    ASSERT_TRUE(installation.Complete());
    RunningTray tray(installation);
    ASSERT_TRUE(tray.Ready());
    const HWND frame = tray.frame;
    // Disarmed, the watchdog's first pass leaves the missing engine alone.
    ASSERT_TRUE(tray.WaitForNotice());
    EXPECT_FALSE(EngineRuns());

    ASSERT_TRUE(PostCommand(frame, 32771));
    ASSERT_TRUE(WaitFor(EngineRuns, 25000)) << "the engine did not start";
    std::string start =
        "\"" + installation.Home() + "\\apache\\Apache.exe\"  -n Brimvault_WebServer -k start";
    EXPECT_TRUE(WaitFor([&] { return ApacheLog(installation).find(start) != std::string::npos; }, 5000))
        << ApacheLog(installation);

    // Start is disabled while the engine runs: a start that arrives now is
    // dropped, as from a menu opened before the engine came up.
    ASSERT_TRUE(PostCommand(frame, 32771));
    Sleep(2000);
    EXPECT_EQ(CountProcesses(kEngine), 1);
    // A start that ran would have asked the web server to start once more.
    EXPECT_EQ(CountOccurrences(ApacheLog(installation), start), 1u) << ApacheLog(installation);

    // Asked first; No changes nothing.
    ASSERT_TRUE(PostCommand(frame, 32772));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(tray.Id(), 5000, &box));
    EXPECT_EQ(
        box.text,
        "Are you sure you want to stop Brimvault application?\nThis will Stop all your backup operations.\n"
        "Do you want to STOP Brimvault anyway?");
    EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
    ASSERT_TRUE(PressButton(box, IDNO));
    ASSERT_TRUE(WaitFor([&] { return FindMessageBoxes(tray.Id()).empty(); }, 5000));
    EXPECT_TRUE(EngineRuns());

    ASSERT_TRUE(PostCommand(frame, 32772));
    ASSERT_TRUE(WaitForMessageBox(tray.Id(), 5000, &box));
    ASSERT_TRUE(PressButton(box, IDYES));
    EXPECT_TRUE(WaitFor([] { return !EngineRuns(); }, 10000)) << "the engine did not stop";
    std::string stop = "\"" + installation.Home() + "\\apache\\Apache.exe\"  -n Brimvault_WebServer -k stop";
    EXPECT_TRUE(WaitFor([&] { return ApacheLog(installation).find(stop) != std::string::npos; }, 5000));
}

TEST(ControlTest, PlantedProgramAtTheDriveRootNeverRuns) {
    NoEngineAround clean;
    InstallOptions options;
    options.parent = "C:\\Program Files\\Brimvault Test";
    options.standIns = true;
    options.disarmed = true;
    Installation installation("Brimvault Home", options);
    ASSERT_TRUE(installation.Complete());
    // Whoever may write C:\ could plant these: an unquoted command line
    // would run them in place of the engine or the web server.
    std::string standins = WindowsPathOfUnix(EnvironmentValue("BV_STANDINS_DIR"));
    ASSERT_TRUE(CopyFileA((standins + "\\Apache.exe").c_str(), "C:\\Program.exe", FALSE));
    struct Unplant {
        ~Unplant() {
            DeleteFileA("C:\\Program.exe");
            DeleteFileA("C:\\Apache.log");
        }
    } unplant;
    DeleteFileA("C:\\Apache.log");

    RunningTray tray(installation);
    ASSERT_TRUE(tray.Ready());
    ASSERT_TRUE(PostCommand(tray.frame, 32771));
    ASSERT_TRUE(WaitFor(EngineRuns, 25000));
    EXPECT_TRUE(WaitFor([&] { return !ApacheLog(installation).empty(); }, 5000));
    EXPECT_EQ(GetFileAttributesA("C:\\Apache.log"), INVALID_FILE_ATTRIBUTES) << "the planted program ran";
}

TEST(ControlTest, WatchdogRestartsAtOnceFirstAndAsksLater) {
    NoEngineAround clean;
    RunningTray tray("Brimvault", WithStandIns());
    ASSERT_TRUE(tray.Home().Complete());
    ASSERT_TRUE(tray.Ready());

    // The first pass, ten seconds after the icon, starts the engine unasked.
    ASSERT_TRUE(WaitFor(EngineRuns, 25000));
    EXPECT_TRUE(FindMessageBoxes(tray.Id()).empty());

    // A later disappearance is asked about; No leaves the engine down.
    KillProcesses(kEngine);
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(tray.Id(), 25000, &box));
    EXPECT_EQ(
        box.text,
        "Brimvault application has exited. Do you want to restart Brimvault now?\n\n"
        "Click YES if you want to re-start Brimvault application.\n\n"
        "Click NO if you do not want to start Brimvault application.\n"
        "You will have to manually start Brimvault application from the Brimvault Tray.\n\n"
        "If you do not give any input, Brimvault application will automatically re-start in 30 seconds.");
    EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
    ASSERT_TRUE(PressButton(box, IDNO));
    EXPECT_FALSE(WaitFor(EngineRuns, 12000)) << "a No must leave the engine down";
    EXPECT_TRUE(FindMessageBoxes(tray.Id()).empty()) << "disarmed: no further question";
}

TEST(ControlTest, UnansweredWatchdogQuestionRestartsTheEngine) {
    NoEngineAround clean;
    RunningTray tray("Brimvault", WithStandIns());
    ASSERT_TRUE(tray.Home().Complete());
    ASSERT_TRUE(WaitFor(EngineRuns, 30000));
    KillProcesses(kEngine);
    ASSERT_TRUE(WaitForMessageBox(tray.Id(), 25000, nullptr));
    DWORD asked = GetTickCount();
    ASSERT_TRUE(WaitFor(EngineRuns, 40000)) << "the engine was not restarted";
    EXPECT_GE(GetTickCount() - asked, 28000u) << "restarted before the question ran out";
    EXPECT_TRUE(FindMessageBoxes(tray.Id()).empty());
}

TEST(ControlTest, MissingEngineProgramIsReportedInABox) {
    NoEngineAround clean;
    RunningTray tray("Brimvault");  // no engine program in bin
    // The watchdog's first pass tries to start the engine and reports why it
    // could not.
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(tray.Id(), kTrayStartTimeoutMs, &box));
    EXPECT_EQ(box.caption, "") << "no branding file: no title";
    EXPECT_EQ(
        box.text,
        "Error in starting Brimvault from Tray. File not found. Please check <Home>\\bin\\Brimvault.exe file "
        "exists.");
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    ASSERT_TRUE(PressButton(box, IDOK));
    EXPECT_TRUE(WaitFor([&] { return FindMessageBoxes(tray.Id()).empty(); }, 5000));
}
