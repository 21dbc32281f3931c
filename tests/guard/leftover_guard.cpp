// After every test of a program that starts the real tray: nothing it started
// may outlive it, and no lock of it may have been taken out of order. A tray left running (or its single-copy
// lock left held) would make every later tray end at once as a second copy, so one failing test would take
// all the later ones with it. The leftover is ended here and the test that left it fails, not the next one.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/harness/Harness.h"

namespace {

const char kTrayExe[] = "BrimvaultTray.exe";
// The tray's single-copy lock, named after its program file.
const char *const kTrayLocks[] = {"Global\\BrimvaultTray.SingleInstance.brimvaulttray.exe",
                                  "Local\\BrimvaultTray.SingleInstance.brimvaulttray.exe",
                                  "BrimvaultTray.SingleInstance.brimvaulttray.exe"};
// Programs a test or a tray of it starts, as the real ones would be.
const char *const kStandIns[] = {"Brimvault.exe", "Apache.exe", "Browser.exe", "Outlook.exe"};
const DWORD kLockReleaseMs = 30000;

// Where the trays of the test builds report a lock taken out of order
// (tests/lockorder/); they inherit the name from this program.
std::string LockOrderReport() {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "BrimvaultLockOrder-" + std::to_string(GetCurrentProcessId()) + ".txt";
}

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
        const std::string report = harness::ReadTextFile(LockOrderReport());
        if (!report.empty()) {
            ADD_FAILURE() << "a tray of this test took a lock out of order and was ended:\n" << report;
            DeleteFileA(LockOrderReport().c_str());
        }
    }
};

const bool kInstalled = [] {
    DeleteFileA(LockOrderReport().c_str());
    SetEnvironmentVariableA("BV_LOCK_ORDER_REPORT", LockOrderReport().c_str());
    testing::UnitTest::GetInstance()->listeners().Append(new LeftoverGuard);
    return true;
}();

}  // namespace
