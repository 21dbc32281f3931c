// Process lookup and termination on real processes: copies of the stand-in
// engine under names of the test's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control/Processes.h"
#include "control/SingleInstance.h"
#include "control_support.h"

namespace {

using controltest::Child;
using harness::ScratchFolder;

const char kProbe[] = "BvProcessProbe.exe";

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(controltest::StandinsDir().empty()) << "BV_STANDINS_DIR is not set";
        controltest::EndAllNamed(kProbe);
        program = controltest::CopyStandinAs(dir, "Brimvault.exe", kProbe);
        ASSERT_TRUE(controltest::PathExists(program));
    }
    void TearDown() override { controltest::EndAllNamed(kProbe); }

    std::unique_ptr<Child> Spawn() { return controltest::SpawnListed(program, kProbe); }

    ScratchFolder dir{"C:\\bv-process-test"};
    std::string program;
};

TEST_F(ProcessTest, CountsFollowTheRunningCopies) {
    struct Expect {
        const char *name;
        int count;
        bool running;
    };
    auto check = [](const Expect(&cases)[4]) {
        for (const Expect &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " N=" + std::to_string(c.count));
            EXPECT_EQ(IsProcessRunning(c.name, c.count, false), c.running);
        }
    };

    const Expect none[] = {
        {kProbe, 1, false}, {"bvprocessprobe.EXE", 1, false}, {kProbe, 2, false}, {kProbe, 0, false}};
    check(none);

    auto first = Spawn();
    const Expect one[] = {
        {kProbe, 1, true}, {"bvprocessprobe.EXE", 1, true}, {kProbe, 2, false}, {kProbe, 0, false}};
    check(one);
    EXPECT_FALSE(IsProcessRunning("BvProcessProbe.exe ", 1, false));
    EXPECT_FALSE(IsProcessRunning("BvProcessProbe", 1, false));

    auto second = Spawn();
    const Expect two[] = {
        {kProbe, 1, true}, {"BVPROCESSPROBE.exe", 2, true}, {kProbe, 3, false}, {kProbe, -1, false}};
    check(two);
}

TEST_F(ProcessTest, KillEndsOneProcessOnly) {
    EXPECT_FALSE(KillProcessByName(kProbe, false));

    auto first = Spawn();
    auto second = Spawn();
    ASSERT_EQ(controltest::CountProcessesNamed(kProbe), 2);

    EXPECT_TRUE(KillProcessByName("bvprocessprobe.exe", false));
    ASSERT_TRUE(controltest::WaitFor([&] { return first->HasEnded() || second->HasEnded(); }));
    const Child &survivor = first->HasEnded() ? *second : *first;
    const Child &ended = first->HasEnded() ? *first : *second;
    DWORD exitCode = 1234;
    ASSERT_TRUE(GetExitCodeProcess(ended.Handle(), &exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_FALSE(survivor.HasEnded(500));
    EXPECT_EQ(controltest::CountProcessesNamed(kProbe), 1);
}

TEST(SingleInstanceTest, NamesAreSessionLocalFirstAndIgnoreLetterCase) {
    EXPECT_EQ(SingleInstanceMutexNames("BrimvaultTray.EXE"),
              (std::vector<std::string>{"Local\\BrimvaultTray.SingleInstance.brimvaulttray.exe",
                                        "BrimvaultTray.SingleInstance.brimvaulttray.exe"}));
}

TEST(SingleInstanceTest, OnlyTheFirstTakerOfANameGoesOn) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(TakeSingleInstanceLock("bv-single-probe.exe"), SingleInstanceOutcome::First);
    EXPECT_EQ(TakeSingleInstanceLock("BV-Single-Probe.exe"), SingleInstanceOutcome::AnotherCopyHolds);
    EXPECT_EQ(TakeSingleInstanceLock("bv-other-probe.exe"), SingleInstanceOutcome::First);
    // The lock lives in the session's namespace, where another copy looks.
    HANDLE seen = OpenMutexA(SYNCHRONIZE, FALSE, "Local\\BrimvaultTray.SingleInstance.bv-single-probe.exe");
    EXPECT_NE(seen, nullptr) << GetLastError();
    if (seen != nullptr) CloseHandle(seen);
}

}  // namespace
