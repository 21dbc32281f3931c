// Starting and stopping the engine and the web server for real: installations
// laid out on the prefix's C: drive with the stand-ins, the program route
// with no service, the service route with services of the test's own.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/EngineCommands.h"
#include "control/EngineControl.h"
#include "control/EngineLaunch.h"
#include "control/ServiceControl.h"
#include "control/ServiceErrors.h"
#include "control_support.h"
#include "core/ProductState.h"

namespace {

using controltest::BoxAnswerer;
using controltest::ScratchHome;
using controltest::TestService;
using harness::ScratchFolder;

const char kEngine[] = "Brimvault.exe";

// Site for the program route, the base of the other sites here. The service tests switch
// serviceInstalled on afterwards and replace the two names. productName turns up in the error
// texts ("Error in starting Acme from Tray") and appTitle as the caption of the box.
EngineSite ProgramSite(const std::string &home) {
    EngineSite site;
    site.home = home;
    site.serviceInstalled = false;
    site.productName = "Acme";
    site.webServerName = "Brimvault_WebServer";
    site.appTitle = "Acme Tray";
    return site;
}

bool LogHasLines(const std::string &log, size_t count) {
    return controltest::WaitFor([&] { return controltest::ReadLines(log).size() >= count; });
}

// Ends engines by program name before and after a test, so that the process counts start from
// zero. That reaches every process of this name, so two of these tests must not run at the same
// time on one machine.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(controltest::StandinsDir().empty()) << "BV_STANDINS_DIR is not set";
        controltest::EndAllNamed(kEngine);
    }
    void TearDown() override { controltest::EndAllNamed(kEngine); }
};

TEST_F(EngineTest, ProgramRouteLaunchesTheEngineAndRecordsTheWebServerLines) {
    ScratchHome home("C:\\bv-engine-test");
    EngineSite site = ProgramSite(home.Path());
    // Collects the text of any message box shown while it lives, so it has to exist before the
    // first start. The empty Join() at the end proves that no error was reported.
    BoxAnswerer unexpected;

    EXPECT_TRUE(StartEngineAt(site));
    EXPECT_TRUE(controltest::WaitFor([] { return controltest::CountProcessesNamed(kEngine) == 1; }));
    ASSERT_TRUE(LogHasLines(home.ApacheLog(), 1));
    // The two blanks before -n belong to the expected line; the comparison is exact.
    EXPECT_EQ(controltest::ReadLines(home.ApacheLog())[0],
              "\"C:\\bv-engine-test\\apache\\Apache.exe\"  -n Brimvault_WebServer -k start");

    // With the engine up (and on the Windows 95 family's route) nothing more
    // is launched, but the web server is started again.
    site.win9xFamily = true;
    // Still true although no engine is launched: an engine that already runs counts as a
    // successful start. The second log line shows that the web server was asked regardless.
    EXPECT_TRUE(StartEngineAt(site));
    ASSERT_TRUE(LogHasLines(home.ApacheLog(), 2));
    EXPECT_EQ(controltest::ReadLines(home.ApacheLog())[1],
              "\"C:\\bv-engine-test\\apache\\Apache.exe\"  -n Brimvault_WebServer -k start");
    EXPECT_EQ(controltest::CountProcessesNamed(kEngine), 1);

    StopEngineAt(site);
    // The process may take a moment to disappear after the stop returns, so the count is polled
    // rather than read once.
    EXPECT_TRUE(controltest::WaitFor([] { return controltest::CountProcessesNamed(kEngine) == 0; }));
    ASSERT_TRUE(LogHasLines(home.ApacheLog(), 3));
    EXPECT_EQ(controltest::ReadLines(home.ApacheLog())[2],
              "\"C:\\bv-engine-test\\apache\\Apache.exe\"  -n Brimvault_WebServer -k stop");
    EXPECT_EQ(unexpected.Join(), "");
}

// A name with blanks or quotes must not add switches to the web server's line. For x" -k stop the
// quote is written as \" inside a quoted argument, so the line splits into the program, -n, the
// whole name, -k and start, and the "stop" inside the name never becomes a command.
TEST_F(EngineTest, WebServerNamesArriveAsOneArgument) {
    ScratchHome home("C:\\bv-webserver-test");
    struct Case {
        const char *name;
        const char *line;
    } cases[] = {
        {"Brimvault_WebServer",
         "\"C:\\bv-webserver-test\\apache\\Apache.exe\"  -n Brimvault_WebServer -k start"},
        {"Acme Web Server", "\"C:\\bv-webserver-test\\apache\\Apache.exe\"  -n \"Acme Web Server\" -k start"},
        {"x\" -k stop", "\"C:\\bv-webserver-test\\apache\\Apache.exe\"  -n \"x\\\" -k stop\" -k start"},
    };
    // The cases share one home and so one log: the first waits for one line, the second for two,
    // the third for three, and each reads the last of them.
    size_t lines = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The returned line is compared with the expected one, and below so is the line the
        // started program recorded, so the text reported and the text received cannot drift apart.
        EXPECT_EQ(RunWebServerCommandAt(home.Path(), c.name, "start"), c.line);
        ASSERT_TRUE(LogHasLines(home.ApacheLog(), ++lines));
        std::string recorded = controltest::ReadLines(home.ApacheLog())[lines - 1];
        EXPECT_EQ(recorded, c.line);
        int argc = 0;
        // Widening byte by byte is enough here because the names and paths are plain ASCII.
        std::wstring wide(recorded.begin(), recorded.end());
        LPWSTR *argv = CommandLineToArgvW(wide.c_str(), &argc);
        // Fatal, because argv[2] and argv[4] are read next and exist only when the line splits
        // into five parts.
        ASSERT_EQ(argc, 5);
        std::wstring name = argv[2];
        EXPECT_EQ(std::string(name.begin(), name.end()), c.name);
        EXPECT_EQ(std::wstring(argv[4]), L"start");
        // CommandLineToArgvW returns the array and its strings in one block, which the caller
        // releases with LocalFree.
        LocalFree(argv);
    }
}

TEST_F(EngineTest, LaunchFailuresAreShownInTheBox) {
    // With false the home has no engine program of its own: this one stays without, the next gets
    // a text file in its place.
    ScratchHome noEngine("C:\\bv-no-engine", false);
    ScratchHome notProgram("C:\\bv-not-a-program", false);
    // The file exists but has no executable header, so the launch gets past the search for the
    // file and fails on its format instead.
    controltest::WriteFile(notProgram.At("bin\\Brimvault.exe"), "This is not a program.\r\n");
    const std::string fileNotFound =
        "Error in starting Acme from Tray. File not found. Please check <Home>\\bin\\Brimvault.exe file "
        "exists.";
    const std::string pathNotFound =
        "Error in starting Acme from Tray. Acme home path not available. Please check "
        "the\nC:\\bv-no-such-home\npath "
        "exists.";
    struct Case {
        std::string home;
        std::string text;
        // An empty text means that Wine must give the same answer as Windows.
        std::string wineText;  // Wine reports a missing folder as a missing file
    } cases[] = {
        {noEngine.Path(), fileNotFound, fileNotFound},
        {"C:\\bv-no-such-home", pathNotFound, fileNotFound},
        {notProgram.Path(),
         "Error in starting Acme from Tray. Invalid application file. Please check the "
         "<Home>\\bin\\Brimvault.exe "
         "file is valid.",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.home);
        // A new one for each case, so that Join() holds only this case's box.
        BoxAnswerer box;
        EXPECT_FALSE(StartEngineAt(ProgramSite(c.home)));
        std::string text = box.Join();
        // On Wine either text passes for a missing home, so the test also holds if Wine tells the
        // two errors apart. On Windows only the exact text does.
        if (controltest::RunningOnWine() && !c.wineText.empty())
            EXPECT_TRUE(text == c.text || text == c.wineText) << text;
        else
            EXPECT_EQ(text, c.text);
        EXPECT_EQ(box.Caption(), "Acme Tray");
    }
    EXPECT_EQ(controltest::CountProcessesNamed(kEngine), 0);
}

// Files planted by a test, removed whatever the test's outcome.
class Plants {
public:
    // Clearing first removes what an interrupted run left behind; an old log would otherwise look
    // like a plant that had run.
    explicit Plants(std::vector<std::string> paths) : paths_(std::move(paths)) { Clear(); }
    ~Plants() { Clear(); }
    // A copy would delete the files when it ends, while the original still needs them.
    Plants(const Plants &) = delete;
    Plants &operator=(const Plants &) = delete;

private:
    void Clear() {
        // The result is ignored because a path that does not exist is the normal case, above all
        // for the logs.
        for (const std::string &path : paths_) DeleteFileA(path.c_str());
    }
    std::vector<std::string> paths_;
};

// Whoever may write to the drive's root must not get a program run in the
// engine's or the web server's place through a home under "Program Files".
TEST_F(EngineTest, PlantedProgramsAtBlanksAreNeverRun) {
    ScratchHome home("C:\\Program Files\\Bv Control Test");
    // The names Windows tries first when a line with this home is not quoted: it cuts the path at
    // the first blank and adds .exe, giving C:\Program.exe, then at the next one, giving
    // C:\Program Files\Bv.exe.
    const std::string planted[] = {"C:\\Program.exe", "C:\\Program Files\\Bv.exe"};
    const std::string plantLogs[] = {"C:\\Apache.log", "C:\\Program Files\\Apache.log"};
    // Set up before the copies are made, so that a failed ASSERT below still removes whatever was
    // planted.
    Plants cleanup({planted[0], planted[1], plantLogs[0], plantLogs[1]});
    for (const std::string &plant : planted)
        ASSERT_TRUE(CopyFileA(controltest::Standin("Apache.exe").c_str(), plant.c_str(), FALSE));

    BoxAnswerer unexpected;
    EXPECT_TRUE(StartEngineAt(ProgramSite(home.Path())));
    EXPECT_TRUE(controltest::WaitFor([] { return controltest::CountProcessesNamed(kEngine) == 1; }));
    // One line after the start and two after the stop show that the real web server program ran
    // both times, not merely that the plants did not.
    EXPECT_TRUE(LogHasLines(home.ApacheLog(), 1));
    StopEngineAt(ProgramSite(home.Path()));
    EXPECT_TRUE(LogHasLines(home.ApacheLog(), 2));
    EXPECT_EQ(unexpected.Join(), "");
    for (const std::string &log : plantLogs) EXPECT_FALSE(controltest::PathExists(log)) << log;

    // The plants are live: the unquoted form of the same line runs one.
    std::string unquoted = home.Path() + "\\apache\\Apache.exe  -n Brimvault_WebServer -k start";
    // WinExec reports success with a value above 31. Without this step the missing logs above
    // would prove nothing, since plants that cannot run leave none either. Which plant is picked
    // does not matter, so one log is enough.
    EXPECT_GT(WinExec(unquoted.c_str(), SW_HIDE), 31u);
    EXPECT_TRUE(controltest::WaitFor(
        [&] { return controltest::PathExists(plantLogs[0]) || controltest::PathExists(plantLogs[1]); }));
}

class EngineServiceTest : public EngineTest {
protected:
    void SetUp() override {
        // Called by name because this override replaces the base's. A fatal failure in there
        // returns only from the base's SetUp, but GoogleTest still skips the test body.
        EngineTest::SetUp();
        ASSERT_TRUE(engine.Installed()) << engine.CreateError();
        ASSERT_TRUE(webServer.Installed()) << webServer.CreateError();
        // The engine's service is looked up by productName and the web server's by webServerName,
        // so both must equal the names the two services were created with below.
        site = ProgramSite(home.Path());
        site.serviceInstalled = true;
        site.productName = "BvEngineServiceTest";
        site.webServerName = "BvWebServerServiceTest";
    }

    // Declared first because webServer's program is copied into it. Members are destroyed in
    // reverse order, so the services go before the folder that holds that program.
    ScratchHome home{"C:\\bv-engine-service-test"};
    TestService engine{"BvEngineServiceTest", controltest::Standin("Brimvault.exe")};
    TestService webServer{"BvWebServerServiceTest",
                          controltest::CopyStandinAs(home, "Brimvault.exe", "BvWebServerProbe.exe")};
    EngineSite site;
};

TEST_F(EngineServiceTest, ServiceRouteStartsAndStopsBothServices) {
    // EngineServiceExists takes no site and goes by the global productState, so the name is lent
    // to it for this one call. The check is an EXPECT, which does not return early, so the old
    // name is put back even when it fails.
    std::string savedName = productState.productName;
    productState.productName = site.productName;
    EXPECT_TRUE(EngineServiceExists());
    productState.productName = savedName;

    BoxAnswerer unexpected;
    EXPECT_TRUE(StartEngineAt(site));
    EXPECT_TRUE(engine.WaitForState(SERVICE_RUNNING));
    EXPECT_TRUE(webServer.WaitForState(SERVICE_RUNNING));
    EXPECT_TRUE(controltest::WaitFor([] { return controltest::CountProcessesNamed(kEngine) == 1; }));
    EXPECT_FALSE(controltest::PathExists(home.ApacheLog()));  // the web server program is not run

    StopEngineAt(site);
    EXPECT_TRUE(engine.WaitForState(SERVICE_STOPPED));
    EXPECT_TRUE(webServer.WaitForState(SERVICE_STOPPED));
    EXPECT_TRUE(controltest::WaitFor([] { return controltest::CountProcessesNamed(kEngine) == 0; }));
    EXPECT_EQ(unexpected.Join(), "");
}

// What the stop tells its caller: false only when it surely left the engine
// running.
TEST_F(EngineServiceTest, AStopTellsWhetherItSurelyFailed) {
    BoxAnswerer unexpected;
    // Here false means that the service refused the stop because it was not running. It is not
    // treated as an error to show: the box check at the end stays empty.
    EXPECT_FALSE(StopEngineAt(site)) << "the service was not running: nothing was stopped";
    ASSERT_TRUE(StartEngineAt(site));
    ASSERT_TRUE(engine.WaitForState(SERVICE_RUNNING));
    EXPECT_TRUE(StopEngineAt(site));
    EXPECT_TRUE(engine.WaitForState(SERVICE_STOPPED));

    // The program route answers differently from the service route: with no engine process to end
    // it still returns true, since no engine is left running.
    const EngineSite program = ProgramSite(home.Path());
    EXPECT_TRUE(StopEngineAt(program)) << "no engine to end";
    ASSERT_TRUE(StartEngineAt(program));
    ASSERT_TRUE(controltest::WaitFor([] { return controltest::CountProcessesNamed(kEngine) == 1; }));
    EXPECT_TRUE(StopEngineAt(program));
    EXPECT_TRUE(controltest::WaitFor([] { return controltest::CountProcessesNamed(kEngine) == 0; }));
    EXPECT_EQ(unexpected.Join(), "");
}

TEST_F(EngineServiceTest, DisabledEngineServiceIsReportedAndTheWebServerStillAsked) {
    ASSERT_TRUE(engine.SetStartType(SERVICE_DISABLED));
    BoxAnswerer box;
    // False speaks for the engine alone; the web server's service is started all the same, as the
    // wait below shows.
    EXPECT_FALSE(StartEngineAt(site));
    EXPECT_EQ(box.Join(), "Error in starting BvEngineServiceTest from Tray. Error in starting service. " +
                              ServiceErrorText(ERROR_SERVICE_DISABLED));
    EXPECT_NE(ServiceErrorText(ERROR_SERVICE_DISABLED).find("Please enable the service"), std::string::npos);
    EXPECT_TRUE(webServer.WaitForState(SERVICE_RUNNING));
    EXPECT_EQ(engine.State(), static_cast<DWORD>(SERVICE_STOPPED));
}

TEST_F(EngineServiceTest, EngineServiceGoneSinceStartupFallsBackToTheProgram) {
    // No service has this name, while serviceInstalled stays true as it was found at startup. Only
    // the engine falls back to its program; the web server keeps its service.
    site.productName = "BvEngineServiceRemoved";
    BoxAnswerer unexpected;
    EXPECT_TRUE(StartEngineAt(site));
    EXPECT_TRUE(controltest::WaitFor([] { return controltest::CountProcessesNamed(kEngine) == 1; }));
    EXPECT_TRUE(webServer.WaitForState(SERVICE_RUNNING));

    // The stop finds no service either and ends the process instead.
    StopEngineAt(site);
    EXPECT_TRUE(controltest::WaitFor([] { return controltest::CountProcessesNamed(kEngine) == 0; }));
    EXPECT_TRUE(webServer.WaitForState(SERVICE_STOPPED));
    EXPECT_EQ(unexpected.Join(), "");
}

namespace {

// Shared by the four starters of a round. It lives on the test's stack, so the test waits for the
// threads before the round ends.
struct OverlappingStart {
    HANDLE go;
    const EngineSite *site;
};

// A thread body in the platform's calling convention (a lambda has the
// compiler's, which differs in a 32-bit program).
DWORD WINAPI StartWhenTold(LPVOID p) {
    auto *s = static_cast<OverlappingStart *>(p);
    WaitForSingleObject(s->go, INFINITE);
    return StartEngineAt(*s->site) ? 0 : 1;
}

}  // namespace

TEST_F(EngineTest, OverlappingStartsLaunchOneEngine) {
    ScratchHome home("C:\\bv-overlap-test");
    const EngineSite site = ProgramSite(home.Path());
    BoxAnswerer unexpected;
    // The menu's start and the watchdog's restart may meet: each tests for a
    // running engine and launches one when it sees none.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<HANDLE> starters;
        // Manual reset (the TRUE), so that one SetEvent releases all four threads together; an
        // automatic one would let a single thread through.
        HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        OverlappingStart start{go, &site};
        for (int i = 0; i < 4; ++i)
            starters.push_back(CreateThread(nullptr, 0, StartWhenTold, &start, 0, nullptr));
        SetEvent(go);
        WaitForMultipleObjects(static_cast<DWORD>(starters.size()), starters.data(), TRUE, 30000);
        for (HANDLE h : starters) CloseHandle(h);
        CloseHandle(go);
        Sleep(500);  // a second launch would show up by now
        EXPECT_EQ(controltest::CountProcessesNamed(kEngine), 1);
        // The next round needs to begin without an engine, or its starters would find one and have
        // nothing to race for.
        controltest::EndAllNamed(kEngine);
    }
    EXPECT_EQ(unexpected.Join(), "");
}

// The command handlers' order of what the user sees and of the watchdog flags,
// recorded at the moment of each step.
class RecordingHost : public EngineCommandHost {
public:
    // Takes the very flags that are handed to the command, by reference, so that a recorded step
    // shows their values at that moment and not at the end.
    RecordingHost(std::atomic<bool> &armed, std::atomic<bool> &held) : armed_(armed), held_(held) {}
    void SetTip(const std::string &text) override { calls.push_back("tip " + text); }
    void SetIcon(unsigned icon) override { calls.push_back("icon " + std::to_string(icon)); }
    void StartEngine() override { calls.push_back("start" + Flags()); }
    bool StopEngine() override {
        calls.push_back("stop" + Flags());
        return stopMayWork;
    }
    std::uint32_t Now() override { return now; }
    // Appended to the start and stop entries: "start disarmed held" means that the flags had not
    // been changed yet when the engine was started.
    std::string Flags() const {
        return std::string(armed_ ? " armed" : " disarmed") + (held_ ? " held" : "");
    }
    bool ConfirmStop(const std::string &question) override {
        calls.push_back("ask");
        this->question = question;
        return agree;
    }
    bool agree = true;
    bool stopMayWork = true;
    std::uint32_t now = 0;
    std::string question;
    std::vector<std::string> calls;

private:
    std::atomic<bool> &armed_;
    std::atomic<bool> &held_;
};

TEST(EngineCommandsTest, StartAndStopShowProgressThenSetTheWatchdog) {
    // As after an earlier stop: disarmed and held.
    std::atomic<bool> armed{false};
    std::atomic<bool> held{true};
    std::atomic<std::uint32_t> since{0};
    RecordingHost host(armed, held);
    // The engine is started while the flags still have their old values; they become armed and not
    // held only once the start has returned.
    RunStartCommand(host, "Acme", {armed, held, since});
    EXPECT_EQ(host.calls, (std::vector<std::string>{"tip Starting Acme ...", "start disarmed held",
                                                    "tip Acme started.", "icon 130"}));
    EXPECT_TRUE(armed);
    EXPECT_FALSE(held);

    host.calls.clear();
    // The stop runs while the watchdog is still armed, and the flags turn to disarmed and held
    // after it.
    RunStopCommand(host, "Acme", {armed, held, since});
    EXPECT_EQ(host.calls, (std::vector<std::string>{"ask", "tip Stopping Acme ...", "stop armed",
                                                    "tip Acme stopped.", "icon 131"}));
    EXPECT_FALSE(armed);
    EXPECT_TRUE(held);
    EXPECT_EQ(host.question,
              "Are you sure you want to stop Acme application?\nThis will Stop all your backup operations.\n"
              "Do you want to STOP Acme anyway?");
}

// A stop known to have failed holds nothing: the engine runs on, and the
// watchdog's usual rule takes it back. One that may have worked holds from
// its own moment, whatever an earlier stop held.
TEST(EngineCommandsTest, OnlyAStopThatMayHaveWorkedHoldsTheWatchdog) {
    struct Case {
        const char *what;
        bool heldBefore;
        bool stopMayWork;
        bool held;
        // 70000 is the host's clock during the stop and 5 the value set beforehand, so 5 means
        // that the time was left untouched.
        std::uint32_t since;
    } cases[] = {
        {"the stop was asked for", false, true, true, 70000},
        {"the stop was asked for, after an earlier one", true, true, true, 70000},
        {"the stop failed", false, false, false, 5},
        {"the stop failed, after an earlier one", true, false, false, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> armed{true};
        std::atomic<bool> held{c.heldBefore};
        std::atomic<std::uint32_t> since{5};
        RecordingHost host(armed, held);
        host.stopMayWork = c.stopMayWork;
        host.now = 70000;
        RunStopCommand(host, "Acme", {armed, held, since});
        // Disarmed in all four cases, the failed stops included; only held and since depend on the
        // outcome.
        EXPECT_FALSE(armed);
        EXPECT_EQ(held, c.held);
        EXPECT_EQ(since, c.since);
    }
}

// The first four codes mean that the request was refused or had nothing to act on, so the stop
// changed nothing. After the last two the service may still stop, so the failure is not certain.
TEST(EngineCommandsTest, AServiceStopFailsSurelyUnlessTheServiceMayStillActOnIt) {
    struct Case {
        std::uint32_t code;
        bool surely;
    } cases[] = {
        {ERROR_ACCESS_DENIED, true},
        {ERROR_DEPENDENT_SERVICES_RUNNING, true},
        {ERROR_SERVICE_NOT_ACTIVE, true},
        {ERROR_SERVICE_DOES_NOT_EXIST, true},
        {ERROR_SERVICE_CANNOT_ACCEPT_CTRL, false},  // starting, or stopping already
        {ERROR_SERVICE_REQUEST_TIMEOUT, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(StopRequestSurelyFailed(c.code), c.surely);
    }
}

// The question comes before any other step: after a No there is no tip, no icon and no stop, and
// the watchdog stays armed for the running engine.
TEST(EngineCommandsTest, StopAnsweredNoChangesNothing) {
    std::atomic<bool> armed{true};
    std::atomic<bool> held{false};
    std::atomic<std::uint32_t> since{0};
    RecordingHost host(armed, held);
    host.agree = false;
    RunStopCommand(host, "Acme", {armed, held, since});
    EXPECT_EQ(host.calls, std::vector<std::string>{"ask"});
    EXPECT_TRUE(armed);
    EXPECT_FALSE(held);
}

}  // namespace
