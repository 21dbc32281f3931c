// After every test of a program that starts the real tray: nothing it started
// may outlive it. A tray left running (or its single-copy lock left held)
// would make every later tray end at once as a second copy, so one failing
// test would take all the later ones with it. The leftover is ended here and
// the test that left it fails, not the next one.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/harness/Harness.h"

namespace {

const char kTrayExe[] = "BrimvaultTray.exe";
// The tray's single-copy lock, named after its program file.
const char *const kTrayLocks[] = {"Local\\BrimvaultTray.SingleInstance.brimvaulttray.exe",
                                  "BrimvaultTray.SingleInstance.brimvaulttray.exe"};
// Programs a test or a tray of it starts, as the real ones would be.
const char *const kStandIns[] = {"Brimvault.exe", "Apache.exe", "Browser.exe", "Outlook.exe"};
const DWORD kLockReleaseMs = 30000;

bool TrayLockHeld() {
    for (const char *name : kTrayLocks) {
        HANDLE lock = OpenMutexA(SYNCHRONIZE, FALSE, name);
        if (lock != nullptr) {
            CloseHandle(lock);
            return true;
        }
    }
    return false;
}

class LeftoverGuard : public testing::EmptyTestEventListener {
    // Runs before the result printer's own end of the test (gtest calls the
    // listeners' ends in reverse order), so a failure here is this test's.
    void OnTestEnd(const testing::TestInfo &) override {
        const int trays = harness::CountProcesses(kTrayExe);
        if (trays > 0) {
            ADD_FAILURE() << trays << " tray(s) still ran after the test; ended them";
            harness::KillProcesses(kTrayExe);
        }
        for (const char *standIn : kStandIns) harness::KillProcesses(standIn);
        // A tray's lock goes with its process, which Wine may take a moment to
        // end under load.
        if (!harness::WaitFor([] { return !TrayLockHeld(); }, kLockReleaseMs)) {
            ADD_FAILURE() << "the tray's single-copy lock was still held " << kLockReleaseMs
                          << " ms after the test";
        }
    }
};

const bool kInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new LeftoverGuard);
    return true;
}();

}  // namespace
