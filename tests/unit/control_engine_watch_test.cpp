// The menu's engine test on real processes and a real service: the cheap
// answers (the engine process seen last, the service manager) are taken only
// while they are true, and a full scan settles every case where they would
// be wrong.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/EngineWatch.h"
#include "control/Processes.h"
#include "control_support.h"

namespace {

using controltest::Child;
using harness::ScratchFolder;

const char kProbe[] = "BvEngineProbe.exe";

class EngineWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(controltest::StandinsDir().empty()) << "BV_STANDINS_DIR is not set";
        controltest::EndAllNamed(kProbe);
        program = controltest::CopyStandinAs(dir, "Brimvault.exe", kProbe);
        query.exeName = kProbe;
    }
    void TearDown() override { controltest::EndAllNamed(kProbe); }

    std::unique_ptr<Child> Spawn() { return controltest::SpawnListed(program, kProbe); }

    ScratchFolder dir{"C:\\bv-engine-watch-test"};
    std::string program;
    EngineQuery query;
};

// The watch first sees the engines by a scan; then the world changes and it
// is asked again, as by the next menu opening.
TEST_F(EngineWatchTest, TheEngineSeenLastAnswersOnlyWhileItIsStillALiveEngine) {
    enum class Then { Nothing, EndTheSeenEngineKeepingItsId, ReuseItsIdForAnotherProgram };
    struct Case {
        const char *what;
        int engines;
        Then then;
        bool running;
        bool scans;
    } cases[] = {
        {"the engine seen last still runs", 1, Then::Nothing, true, false},
        {"no engine, nothing seen", 0, Then::Nothing, false, true},
        {"its id now names another program, no engine runs", 0, Then::ReuseItsIdForAnotherProgram, false,
         true},
        {"its id now names another program, an engine runs", 1, Then::ReuseItsIdForAnotherProgram, true,
         true},
        {"the engine seen last has just ended", 1, Then::EndTheSeenEngineKeepingItsId, false, true},
        {"the engine seen last has ended, a second one runs", 2, Then::EndTheSeenEngineKeepingItsId, true,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<Child>> engines;
        for (int i = 0; i < c.engines; ++i) engines.push_back(Spawn());
        EngineWatch watch;
        ASSERT_EQ(watch.IsEngineRunning(query), c.engines > 0);
        ASSERT_EQ(watch.Scans(), 1);

        switch (c.then) {
            case Then::Nothing:
                break;
            case Then::EndTheSeenEngineKeepingItsId:
                // The child's handle keeps the ended process's id from reuse,
                // so it can still be opened by that id.
                for (auto &engine : engines) {
                    if (engine->Id() != watch.LastSeen()) continue;
                    ASSERT_TRUE(TerminateProcess(engine->Handle(), 0));
                    ASSERT_TRUE(engine->HasEnded(10000));
                }
                break;
            case Then::ReuseItsIdForAnotherProgram:
                watch.Remember(GetCurrentProcessId());
                break;
        }

        EXPECT_EQ(watch.IsEngineRunning(query), c.running);
        EXPECT_EQ(watch.Scans(), c.scans ? 2 : 1);
        // The id remembered is that of an engine that runs, or none.
        bool lastIsLiveEngine = false;
        for (auto &engine : engines)
            lastIsLiveEngine |= engine->Id() == watch.LastSeen() && !engine->HasEnded();
        EXPECT_EQ(lastIsLiveEngine, c.running) << "last seen " << watch.LastSeen();
        EXPECT_EQ(watch.LastSeen() == 0, !c.running);
    }
}

// The look by id reads a live process's program file, and tells an ended
// one whose id is still held.
TEST_F(EngineWatchTest, LooksAtAProcessByItsId) {
    const ProcessLook self = LookAtProcess(GetCurrentProcessId());
    EXPECT_TRUE(self.opened);
    EXPECT_FALSE(self.ended);
    EXPECT_TRUE(IsLiveProcessOf(self, "bv_unit_tests.exe")) << self.image;

    auto engine = Spawn();
    EXPECT_TRUE(IsLiveProcessOf(LookAtProcess(engine->Id()), kProbe));
    ASSERT_TRUE(TerminateProcess(engine->Handle(), 0));
    ASSERT_TRUE(engine->HasEnded(10000));
    const ProcessLook ended = LookAtProcess(engine->Id());
    EXPECT_TRUE(ended.opened) << "the child's handle keeps it";
    EXPECT_TRUE(ended.ended);
}

// The menu asks the watch; the watchdog scans the processes. Whatever state
// the service is in, and whether the engine also runs as a program (the
// program route's fallback, or started by hand), both say the same: a
// process of the engine runs. A live service answers without a scan.
TEST_F(EngineWatchTest, TheMenuAndTheWatchdogAgreeInEveryServiceState) {
    const char kService[] = "BvEngineWatchTest";
    // The service's process is the engine; it stays a while in its stop.
    controltest::TestService service{kService, program, "--stop-delay-ms 6000"};
    ASSERT_TRUE(service.Installed()) << service.CreateError();
    query.serviceRoute = true;
    enum class Service { Stopped, Running, Stopping, Missing };
    struct Case {
        const char *what;
        Service service;
        bool programEngine;
        bool running;
    } cases[] = {
        {"stopped, no engine", Service::Stopped, false, false},
        {"stopped, the engine runs as a program", Service::Stopped, true, true},
        {"running", Service::Running, false, true},
        {"running, and the engine as a program too", Service::Running, true, true},
        {"stopping", Service::Stopping, false, true},
        {"stopping, and the engine as a program too", Service::Stopping, true, true},
        {"can't be asked, the engine runs as a program", Service::Missing, true, true},
        {"can't be asked, no engine", Service::Missing, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        query.serviceName = c.service == Service::Missing ? "BvNoSuchService" : kService;
        if (c.service == Service::Running || c.service == Service::Stopping) {
            if (service.State() != SERVICE_RUNNING) {
                ASSERT_TRUE(StartServiceA(service.Handle(), 0, nullptr)) << GetLastError();
            }
            ASSERT_TRUE(service.WaitForState(SERVICE_RUNNING));
        }
        if (c.service == Service::Stopping) {
            SERVICE_STATUS status = {};
            ASSERT_TRUE(ControlService(service.Handle(), SERVICE_CONTROL_STOP, &status)) << GetLastError();
            ASSERT_EQ(service.State(), static_cast<DWORD>(SERVICE_STOP_PENDING));
        }
        std::unique_ptr<Child> programEngine = c.programEngine ? Spawn() : nullptr;

        EngineWatch watch;
        EXPECT_EQ(watch.IsEngineRunning(query), c.running) << "the menu";
        EXPECT_EQ(IsProcessRunning(kProbe, 1, false), c.running) << "the watchdog";
        if (c.service == Service::Running) {
            EXPECT_EQ(watch.Scans(), 0) << "a live service answers at once";
        }
        EXPECT_EQ(watch.IsEngineRunning(query), c.running) << "asked again";

        programEngine.reset();
        if (c.service == Service::Stopping) {
            ASSERT_EQ(service.State(), static_cast<DWORD>(SERVICE_STOP_PENDING))
                << "stopped too soon for the case";
            ASSERT_TRUE(service.WaitForState(SERVICE_STOPPED));
            ASSERT_TRUE(harness::WaitFor([] { return !IsProcessRunning(kProbe, 1, false); }, 15000));
        }
    }
}

TEST(EngineWatchRulesTest, OnlyALiveProcessOfTheEngineAnswers) {
    struct Case {
        const char *what;
        ProcessLook look;
        bool live;
    } cases[] = {
        {"the engine, by its path", {true, false, "C:\\Brimvault\\bin\\Brimvault.exe"}, true},
        {"the engine, by a device path",
         {true, false, "\\Device\\HarddiskVolume1\\bin\\BRIMVAULT.EXE"},
         true},
        {"the engine, a bare name", {true, false, "brimvault.exe"}, true},
        {"the id reused by another program", {true, false, "C:\\Windows\\notepad.exe"}, false},
        {"a name that only ends like the engine's", {true, false, "C:\\bin\\NotBrimvault.exe"}, false},
        {"the engine, just ended", {true, true, "C:\\Brimvault\\bin\\Brimvault.exe"}, false},
        {"no such process", {false, false, ""}, false},
        {"its program file unknown", {true, false, ""}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsLiveProcessOf(c.look, "Brimvault.exe"), c.live);
    }
}

TEST(EngineWatchRulesTest, ServiceStatesThatSurelyHaveAProcessAreLive) {
    const struct {
        unsigned long state;
        ServiceRunState expected;
    } cases[] = {
        {SERVICE_STOPPED, ServiceRunState::Stopped},
        {SERVICE_START_PENDING, ServiceRunState::Live},
        {SERVICE_STOP_PENDING, ServiceRunState::Stopping},
        {SERVICE_RUNNING, ServiceRunState::Live},
        {SERVICE_CONTINUE_PENDING, ServiceRunState::Live},
        {SERVICE_PAUSE_PENDING, ServiceRunState::Live},
        {SERVICE_PAUSED, ServiceRunState::Live},
        {0, ServiceRunState::Unknown},
        {8, ServiceRunState::Unknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(ServiceRunStateFrom(c.state), c.expected);
    }
}

}  // namespace
