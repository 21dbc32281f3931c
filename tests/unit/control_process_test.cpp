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

// A name of the test's own: a real Brimvault.exe running on the machine does not enter the counts
// below.
const char kProbe[] = "BvProcessProbe.exe";

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(controltest::StandinsDir().empty()) << "BV_STANDINS_DIR is not set";
        // The tests compare exact counts, so a copy left by an interrupted run would spoil them.
        // It has to end before the copying too, because Windows does not let the file of a running
        // program be overwritten.
        controltest::EndAllNamed(kProbe);
        program = controltest::CopyStandinAs(dir, "Brimvault.exe", kProbe);
        // A fatal failure in SetUp keeps the test body from running, so a failed copy shows here
        // and not as a puzzling count later.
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
    // The parameter is a reference to an array of exactly four rows: it keeps its length for the
    // loop, and a table of another size does not compile.
    auto check = [](const Expect(&cases)[4]) {
        for (const Expect &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " N=" + std::to_string(c.count));
            EXPECT_EQ(IsProcessRunning(c.name, c.count, false), c.running);
        }
    };

    // Nothing runs yet. A count of 0 is still answered with false: asking for no processes is not
    // a condition that is met at once.
    const Expect none[] = {
        {kProbe, 1, false}, {"bvprocessprobe.EXE", 1, false}, {kProbe, 2, false}, {kProbe, 0, false}};
    check(none);

    auto first = Spawn();
    // The count is a minimum. One copy reaches 1 but not 2, and the name finds it in either letter
    // case.
    const Expect one[] = {
        {kProbe, 1, true}, {"bvprocessprobe.EXE", 1, true}, {kProbe, 2, false}, {kProbe, 0, false}};
    check(one);
    // Asked while a copy runs, so false can only come from the name: a trailing blank or a missing
    // extension makes it another name.
    EXPECT_FALSE(IsProcessRunning("BvProcessProbe.exe ", 1, false));
    EXPECT_FALSE(IsProcessRunning("BvProcessProbe", 1, false));

    auto second = Spawn();
    // Two copies satisfy 1 as well as 2, but not 3. A count of -1 stays false although both run.
    const Expect two[] = {
        {kProbe, 1, true}, {"BVPROCESSPROBE.exe", 2, true}, {kProbe, 3, false}, {kProbe, -1, false}};
    check(two);
}

TEST_F(ProcessTest, KillEndsOneProcessOnly) {
    // With no process of that name there is nothing to end, and the result says so.
    EXPECT_FALSE(KillProcessByName(kProbe, false));

    auto first = Spawn();
    auto second = Spawn();
    // Both copies must be there before the kill, or a single one left afterwards would prove
    // nothing.
    ASSERT_EQ(controltest::CountProcessesNamed(kProbe), 2);

    EXPECT_TRUE(KillProcessByName("bvprocessprobe.exe", false));
    // Which copy is found first is not fixed, so the test waits for either and then sorts out
    // which one survived. The wait is needed because a terminated process may take a moment to
    // end.
    ASSERT_TRUE(controltest::WaitFor([&] { return first->HasEnded() || second->HasEnded(); }));
    const Child &survivor = first->HasEnded() ? *second : *first;
    const Child &ended = first->HasEnded() ? *first : *second;
    // 1234 differs from the expected 0, so a 0 read below was really written by the call. The
    // child's open handle keeps the exit code readable after the end.
    DWORD exitCode = 1234;
    ASSERT_TRUE(GetExitCodeProcess(ended.Handle(), &exitCode));
    EXPECT_EQ(exitCode, 0u);
    // Allows half a second, so that a second termination arriving late would still be noticed.
    EXPECT_FALSE(survivor.HasEnded(500));
    EXPECT_EQ(controltest::CountProcessesNamed(kProbe), 1);
}

// Mutex names are case-sensitive in Windows, so the program name is put in lower case:
// BrimvaultTray.EXE gives a name ending in brimvaulttray.exe. Comparing whole vectors checks the
// order of the names too.
TEST(SingleInstanceTest, NamesAreMachineWideAndIgnoreLetterCase) {
    struct Case {
        const char *what;
        bool ntFamily;
        std::vector<std::string> names;
    } cases[] = {
        {"NT family: the global namespace, then none (NT 4.0)",
         true,
         {"Global\\BrimvaultTray.SingleInstance.brimvaulttray.exe",
          "BrimvaultTray.SingleInstance.brimvaulttray.exe"}},
        {"Windows 95 family: no namespace", false, {"BrimvaultTray.SingleInstance.brimvaulttray.exe"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SingleInstanceMutexNames("BrimvaultTray.EXE", c.ntFamily), c.names);
    }
}

// Creating a mutex that already exists still yields a handle, and only the error code tells it
// from a new one. So a handle with ERROR_ALREADY_EXISTS means held, while a refused name form
// without a handle leads on to the next name.
TEST(SingleInstanceTest, EachAttemptIsJudgedByWhatTheSystemSaid) {
    struct Case {
        bool made;
        unsigned long error;
        MutexAttempt attempt;
    } cases[] = {
        {true, 0, MutexAttempt::Taken},
        {true, ERROR_ALREADY_EXISTS, MutexAttempt::Held},
        {false, ERROR_ACCESS_DENIED, MutexAttempt::Held},  // another user's copy made it
        {false, ERROR_PATH_NOT_FOUND, MutexAttempt::TryNextName},
        {false, ERROR_BAD_PATHNAME, MutexAttempt::TryNextName},
        {false, ERROR_INVALID_NAME, MutexAttempt::TryNextName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.made) + " " + std::to_string(c.error));
        EXPECT_EQ(JudgeMutexAttempt(c.made, c.error), c.attempt);
    }
}

TEST(SingleInstanceTest, OnlyTheFirstTakerOfANameGoesOn) {
    struct Case {
        bool ntFamily;
        const char *prefix;  // where another copy looks
    } cases[] = {{true, "Global\\"}, {false, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ntFamily);
        // Each row has a name of its own, so a lock taken in one row cannot answer for the other.
        const std::string probe = c.ntFamily ? "bv-single-probe.exe" : "bv-plain-probe.exe";
        // Leaves a junk error code behind, so that First cannot depend on an earlier call having
        // left a clean one.
        SetLastError(0xdeadbeef);
        EXPECT_EQ(TakeSingleInstanceLock(probe, c.ntFamily), SingleInstanceOutcome::First);
        // Swaps the first three letters for capitals: bv-single-probe.exe becomes
        // BV-single-probe.exe, which must meet the same lock.
        EXPECT_EQ(TakeSingleInstanceLock("BV-" + probe.substr(3), c.ntFamily),
                  SingleInstanceOutcome::AnotherCopyHolds);
        EXPECT_EQ(TakeSingleInstanceLock("other-" + probe, c.ntFamily), SingleInstanceOutcome::First);
        const std::string name = std::string(c.prefix) + "BrimvaultTray.SingleInstance." + probe;
        // Looks the mutex up by its full name, as another copy would. A mutex vanishes with its
        // last handle, so finding it shows that the lock outlives the call that took it.
        HANDLE seen = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        EXPECT_NE(seen, nullptr) << GetLastError();
        if (seen != nullptr) CloseHandle(seen);
    }
}

// A tray of another user's session made the lock with its own permissions:
// this user may not open it, and must not take that for a free name.
TEST(SingleInstanceTest, ALockThisUserMayNotOpenIsHeld) {
    // An initialized list without entries grants nothing to anyone. A null list in its place would
    // grant everything to everyone.
    ACL none = {};
    ASSERT_TRUE(InitializeAcl(&none, sizeof none, ACL_REVISION));
    SECURITY_DESCRIPTOR descriptor = {};
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &none, FALSE));
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
    // The creator's own handle works whatever the permissions say, and it keeps the mutex in being
    // until it is closed at the end.
    HANDLE foreign =
        CreateMutexA(&attributes, FALSE, "Global\\BrimvaultTray.SingleInstance.bv-foreign-probe.exe");
    ASSERT_NE(foreign, nullptr) << GetLastError();
    SetLastError(0xdeadbeef);
    // Proves the setting first: a plain attempt must be refused with access denied, or the check
    // of the lock below would test some other case.
    ASSERT_EQ(CreateMutexA(nullptr, FALSE, "Global\\BrimvaultTray.SingleInstance.bv-foreign-probe.exe"),
              nullptr)
        << "the system lets this user open a mutex whose permissions grant nothing";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The refusal has to end the search. Going on to the name without a namespace could find that
    // one free and report First.
    EXPECT_EQ(TakeSingleInstanceLock("bv-foreign-probe.exe", true), SingleInstanceOutcome::AnotherCopyHolds);
    CloseHandle(foreign);
}

}  // namespace
