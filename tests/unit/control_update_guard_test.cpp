// The guard against starting beside a running installer: the progress file's
// reading, and the verdict on real files and a real installer process.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control/UpdateGuard.h"
#include "control_support.h"

namespace {

using controltest::Child;
using harness::ScratchFolder;

// The name is what follows the last backslash of line two, up to the line break or the end of the
// text. A text without a second line, an empty second line or one ending in a backslash gives an
// empty name. Backslashes in line one and any later lines play no part.
TEST(UpdateGuardTest, InstallerNameIsTheFileNameOfLineTwo) {
    struct Case {
        const char *text;
        const char *name;
    } cases[] = {
        {"", ""},
        {"progress 40%", ""},
        {"progress 40%\n", ""},
        {"step 3\nC:\\Temp\\setup\\BvUpdate.exe\n", "BvUpdate.exe"},
        {"step 3\nC:\\Temp\\setup\\BvUpdate.exe", "BvUpdate.exe"},
        {"step 3\nBvUpdate.exe\nC:\\other\\x.exe\n", "BvUpdate.exe"},
        {"step 3\nC:\\Temp\\dir\\\n", ""},
        {"step 3\n\nC:\\x.exe\n", ""},
        {"a\\b\nC:\\Program Files\\Setup Tool.exe\n", "Setup Tool.exe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(InstallerNameFromProgress(c.text), c.name);
    }
}

// Keeps one real process running under the installer's name for the whole test, since the verdict
// depends on the process list as well as on the file.
class UpdateGuardFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(controltest::StandinsDir().empty()) << "BV_STANDINS_DIR is not set";
        // A process left from an earlier run would bring the count below to two, and the wait for
        // exactly one would fail.
        controltest::EndAllNamed(kInstaller);
        installer = std::make_unique<Child>(controltest::CopyStandinAs(tools, "Brimvault.exe", kInstaller));
        ASSERT_TRUE(installer->Started());
        // Creating a process does not promise that the list shows it at once. Judging earlier
        // could give Proceed where InstallerRunning is expected.
        ASSERT_TRUE(controltest::WaitFor([] { return controltest::CountProcessesNamed(kInstaller) == 1; }));
    }
    void TearDown() override {
        // Ends the child before the folder objects go, because Windows does not delete the file of
        // a running program. TearDown also runs after a failed SetUp, when the pointer may still
        // be empty; reset allows that.
        installer.reset();
        controltest::EndAllNamed(kInstaller);
    }

    static constexpr const char *kInstaller = "BvInstallerProbe.exe";
    ScratchFolder home{"C:\\bv-update-guard-home"};
    ScratchFolder tools{"C:\\bv-update-guard-tools"};
    std::unique_ptr<Child> installer;
};

TEST_F(UpdateGuardFileTest, VerdictFollowsTheFileAndTheInstaller) {
    const std::string progress = home.At("installation-progress.txt");
    // Only the file name counts: the row with another folder and other letter case still finds the
    // installer. The carriage return of a Windows line end is not part of the name, but a trailing
    // blank is, so that row finds no process and proceeds.
    struct Case {
        const char *what;
        const char *content;  // null: no file
        UpdateGuardVerdict verdict;
    } cases[] = {
        {"no file", nullptr, UpdateGuardVerdict::Proceed},
        {"installer running", "40\nC:\\bv-update-guard-tools\\BvInstallerProbe.exe\n",
         UpdateGuardVerdict::InstallerRunning},
        {"installer running, Windows line ends", "40\r\nC:\\somewhere\\bvinstallerprobe.EXE\r\n",
         UpdateGuardVerdict::InstallerRunning},
        {"line without backslashes", "40\nBvInstallerProbe.exe\n", UpdateGuardVerdict::InstallerRunning},
        {"installer gone", "40\nC:\\setup\\BvNoSuchInstaller.exe\n", UpdateGuardVerdict::Proceed},
        {"single line", "40\n", UpdateGuardVerdict::Proceed},
        {"empty file", "", UpdateGuardVerdict::Proceed},
        {"trailing blank is another name", "40\nBvInstallerProbe.exe \n", UpdateGuardVerdict::Proceed},
    };
    for (const Case &c : cases) {
        // The expected verdict is the same for both system families, so each row runs twice.
        for (bool win9x : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (win9x ? " (9x)" : " (NT)"));
            // Clears the file of the round before. Without this the null row, which writes
            // nothing, would depend on what an earlier run left behind.
            DeleteFileA(progress.c_str());
            if (c.content != nullptr) controltest::WriteFile(progress, c.content);
            EXPECT_EQ(JudgeInterruptedUpdate(home.Path(), win9x), c.verdict);
        }
    }
}

TEST_F(UpdateGuardFileTest, UnreadableProgressStartsTheWatchdogDisarmed) {
    const std::string progress = home.At("installation-progress.txt");
    // A folder under the file's name exists but cannot be read as a file, which sets this case
    // apart from a missing file, where the verdict is Proceed.
    ASSERT_TRUE(CreateDirectoryA(progress.c_str(), nullptr));
    EXPECT_EQ(JudgeInterruptedUpdate(home.Path(), false), UpdateGuardVerdict::StartDisarmed);
    RemoveDirectoryA(progress.c_str());

    // Held open by the installer without sharing.
    controltest::WriteFile(progress, "40\nBvInstallerProbe.exe\n");
    // Share mode 0 makes every other open fail while this handle lives. The content names the
    // running installer, yet the verdict is StartDisarmed and not InstallerRunning, because the
    // name cannot be read.
    HANDLE held = CreateFileA(progress.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(JudgeInterruptedUpdate(home.Path(), false), UpdateGuardVerdict::StartDisarmed);
    CloseHandle(held);
}

}  // namespace
