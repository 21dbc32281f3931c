// The tray program as a user meets it: started from an installation with no
// configuration files, it hides its frame, adds its icon and slides out its
// start-up notice.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include "tests/harness/Harness.h"
#include "tests/harness/RunningTray.h"

#include <cctype>
#include <set>
#include <string>

using namespace harness;

namespace {

const char kNotice[] = "\nBrimvault web server started. Starting Brimvault application now ...";

// True when the shell holds an icon of that window and number: modifying an
// icon the shell does not know fails.
bool IconPresent(HWND window, UINT id) {
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = id;
    return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

RECT WorkArea() {
    RECT area = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

int Width(const RECT &r) { return r.right - r.left; }

// The lower-case names of the libraries a process has loaded.
std::set<std::string> LoadedLibraries(DWORD process) {
    std::set<std::string> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process);
    if (snapshot == INVALID_HANDLE_VALUE) return names;
    MODULEENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
        std::string name = entry.szModule;
        for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.insert(name);
    }
    CloseHandle(snapshot);
    return names;
}

}  // namespace

TEST(StartupTest, NoticeSlidesOutHoldsAndSlidesBack) {
    RunningTray t("Brimvault");
    ASSERT_TRUE(t.process.Started());
    ASSERT_NE(t.frame, nullptr) << "the hidden frame was not made";
    EXPECT_FALSE(IsWindowVisible(t.frame));
    ASSERT_NE(t.tray, nullptr);
    // A shell too busy to answer at once gets the icon on a later try.
    EXPECT_TRUE(WaitFor([&] { return IconPresent(t.tray, 130); }, 5000));
    ASSERT_NE(t.popup, nullptr) << t.Why();

    // On a bare virtual display the work area is the whole screen, so the
    // notice comes in sideways from the right edge.
    RECT area = WorkArea();
    ASSERT_TRUE(t.WaitForNotice());
    ASSERT_TRUE(WaitFor([&] { return Width(ReadPopup(t.popup).rect) >= 198; }, 5000, 5));
    const DWORD extended = GetTickCount();
    PopupState full = ReadPopup(t.popup);
    EXPECT_TRUE(full.visible);
    EXPECT_EQ(full.text, kNotice);
    EXPECT_EQ(full.rect.right, area.right);
    EXPECT_EQ(full.rect.left, area.right - 198);
    EXPECT_EQ(full.rect.bottom, area.bottom);
    EXPECT_EQ(full.rect.top, area.bottom - 145);
    EXPECT_EQ(GetWindowLongA(t.popup, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);

    Screenshot shot = Screenshot::Take();
    ASSERT_TRUE(shot.Valid());
    const std::uint32_t red = Rgb(172, 24, 32);
    const RECT &r = full.rect;
    EXPECT_EQ(shot.Pixel(r.left + 100, r.top + 10), red) << "title band";
    EXPECT_EQ(shot.Pixel(r.left + 150, r.top + 120), Rgb(255, 255, 255)) << "body";
    EXPECT_EQ(shot.Pixel(r.left, r.top + 70), red) << "frame, left edge";
    EXPECT_EQ(shot.Pixel(r.left + 100, r.bottom - 1), red) << "frame, lower edge";

    // It holds for five seconds, then slides back.
    ASSERT_TRUE(WaitFor([&] { return Width(ReadPopup(t.popup).rect) < 198; }, 12000, 5));
    const DWORD held = GetTickCount() - extended;
    EXPECT_GE(held, 4700u);
    EXPECT_LE(held, 6500u);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(t.popup); }, 5000));

    // Start-up is over and the watchdog has made its first pass: the
    // libraries that only rare commands need stay out of memory till then.
    // (Wine's input-method library loads ole32 by itself once the tray's
    // windows are in use, so that one is not a sign of ours.)
    const std::set<std::string> loaded = LoadedLibraries(t.process.Id());
    ASSERT_EQ(loaded.count("user32.dll"), 1u) << "no module list of the tray";
    for (const char *rare : {"oleaut32.dll", "ws2_32.dll"}) EXPECT_EQ(loaded.count(rare), 0u) << rare;
}

TEST(StartupTest, ClickOnThePopupHidesItAtOnce) {
    RunningTray t("Brimvault");
    ASSERT_NE(t.popup, nullptr) << t.Why();
    ASSERT_TRUE(t.WaitForNotice());
    t.ClickPopup();
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(t.popup); }, 1000));
}

TEST(StartupTest, TrayAnswersItsOwnIconOnlyAndComesBackWithTheTaskbar) {
    RunningTray t("Brimvault");
    ASSERT_NE(t.tray, nullptr);
    ASSERT_TRUE(t.WaitForNotice());
    EXPECT_EQ(SendTrayNotify(t.tray, 131, WM_RBUTTONUP), 0) << "another icon's notification";
    EXPECT_EQ(SendTrayNotify(t.tray, 130, WM_MOUSEMOVE), 1);

    // A left click before any alert arrived shows nothing.
    PostMessageA(t.popup, WM_LBUTTONUP, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(t.popup); }, 2000));
    EXPECT_EQ(SendTrayNotify(t.tray, 130, WM_LBUTTONUP), 1);
    Sleep(300);
    EXPECT_FALSE(IsWindowVisible(t.popup));

    // The shell restarts: it forgets the icon, and the tray adds it again.
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof data;
    data.hWnd = t.tray;
    data.uID = 130;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    ASSERT_FALSE(IconPresent(t.tray, 130));
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0, SMTO_ABORTIFHUNG,
                        5000, &ignored);
    EXPECT_TRUE(WaitFor([&] { return IconPresent(t.tray, 130); }, 5000));
}

// The shell's right click on an icon that takes its keyboard messages: the
// release, then the request for the context menu.
TEST(StartupTest, RightClickOpensTheMenuOnce) {
    RunningTray t("Brimvault");
    ASSERT_NE(t.tray, nullptr);
    ASSERT_TRUE(t.WaitForNotice());
    ASSERT_TRUE(PostTrayNotify(t.tray, 130, WM_RBUTTONUP));
    ASSERT_TRUE(PostTrayNotify(t.tray, 130, WM_CONTEXTMENU));
    auto visibleMenu = [&] { return FindVisibleWindowOf(t.Id(), "#32768"); };
    ASSERT_TRUE(WaitFor([&] { return visibleMenu() != nullptr; }, 5000)) << "no menu";
    PostMessageA(visibleMenu(), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(WaitFor([&] { return visibleMenu() == nullptr; }, 5000));
    // A second menu would follow the first at once, from the queue.
    EXPECT_FALSE(WaitFor([&] { return visibleMenu() != nullptr; }, 1500)) << "the menu opened twice";
}

// At logon programs broadcast their changes and the user clicks the icon
// at once: through the engine's grace after the icon came, the tray's
// windows answer and its menu opens. The grace still ends in the notice.
TEST(StartupTest, TheTrayAnswersFromItsFirstMoment) {
    RunningTray t("Brimvault");
    ASSERT_TRUE(t.Ready()) << t.Why();
    const DWORD ready = GetTickCount();
    for (HWND window : {t.tray, t.frame}) {
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutA(window, WM_SETTINGCHANGE, 0, 0, SMTO_BLOCK, 1000, &answer), 0)
            << "no answer within a second";
    }
    ASSERT_TRUE(PostTrayNotify(t.tray, 130, WM_RBUTTONUP));
    ASSERT_TRUE(PostTrayNotify(t.tray, 130, WM_CONTEXTMENU));
    auto visibleMenu = [&] { return FindVisibleWindowOf(t.Id(), "#32768"); };
    ASSERT_TRUE(WaitFor([&] { return visibleMenu() != nullptr; }, 3000)) << "no menu";
    PostMessageA(visibleMenu(), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(WaitFor([&] { return visibleMenu() == nullptr; }, 3000));
    EXPECT_FALSE(t.Popup().visible) << "the grace ended before the menu was tried";

    ASSERT_TRUE(t.WaitForNotice());
    EXPECT_GE(GetTickCount() - ready, 9500u) << "the notice came before the engine's grace ended";
}

// Run by tests/e2e/with_taskbar_band.sh, which publishes a work area with a
// band at the bottom of the display before Wine's desktop starts.
TEST(TaskbarBandTest, NoticeRisesFromTheBand) {
    if (EnvironmentValue("BV_TASKBAR_BAND").empty()) GTEST_SKIP() << "needs a taskbar band on the display";
    RECT band = WorkArea();
    ASSERT_EQ(band.bottom, GetSystemMetrics(SM_CYSCREEN) - std::stoi(EnvironmentValue("BV_TASKBAR_BAND")));

    RunningTray t("Brimvault");
    ASSERT_NE(t.popup, nullptr) << t.Why();
    // Rising: the lower edge stays on the band, the width is whole from the
    // first step, 2 pixels short of the work area's right edge.
    ASSERT_TRUE(t.WaitForNotice());
    PopupState first = ReadPopup(t.popup);
    EXPECT_EQ(first.rect.bottom, band.bottom);
    EXPECT_EQ(first.rect.right, band.right - 2);
    EXPECT_EQ(first.rect.left, band.right - 202);
    ASSERT_TRUE(
        WaitFor([&] { return ReadPopup(t.popup).rect.bottom - ReadPopup(t.popup).rect.top >= 144; }, 5000));
    PopupState full = ReadPopup(t.popup);
    EXPECT_EQ(full.rect.top, band.bottom - 144);
    EXPECT_EQ(full.rect.bottom, band.bottom);
}
