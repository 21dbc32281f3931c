// The engine's alerts in the running tray: sent through the pipe by the
// engine stand-in, shown in the popup one after another; the mail-program
// question; and the switch that turns popups off.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/harness/Harness.h"

using namespace harness;

namespace {

const DWORD kStartTimeout = 30000;

// Writes to the tray's pipe through the engine stand-in; true when it wrote
// every message.
bool Engine(const std::string &switches) {
    const std::string engine = WindowsPathOfUnix(EnvironmentValue("BV_STANDINS_DIR")) + "\\Brimvault.exe";
    Process sender = Process::Start("\"" + engine + "\" " + switches);
    DWORD code = 0xdeadbeef;
    return sender.Started() && sender.WaitForExit(60000, &code) && code == 0;
}

std::string SwitchLine(const std::string &conf) {
    size_t end = conf.find_last_not_of("\r\n");
    if (end == std::string::npos) return "";
    size_t start = conf.find_last_of('\n', end);
    return conf.substr(start == std::string::npos ? 0 : start + 1,
                       end + 1 - (start == std::string::npos ? 0 : start + 1));
}

const char kConsoleFile[] = "WebConsoleConfiguration.conf";

struct AlertTray {
    explicit AlertTray(const InstallOptions &options = {}) : installation("Brimvault", options) {
        // A progress file that cannot be read starts the watchdog disarmed:
        // it leaves the missing engine alone and shows nothing.
        CreateDirectoryA((installation.Home() + "\\installation-progress.txt").c_str(), nullptr);
        installation.WriteConf("BVTrayBranding.conf",
                               "<Brimvault><Branding><Config/></Branding></Brimvault>\n");
        Start();
    }
    void Start() {
        process = StartTray(installation);
        frame = WaitForWindowOf(process.Id(), "", "Ostrafell Tray", kStartTimeout);
        tray = WaitForWindowOf(process.Id(), "BrimvaultTrayIcon", "", kStartTimeout);
        popup = FindPopup(process.Id());
    }
    void Restart() {
        process.Terminate();
        Start();
    }
    PopupState Popup() const { return ReadPopup(popup); }
    bool WaitForText(const std::string &text, DWORD timeoutMs = 15000) const {
        return WaitFor([&] { return Popup().visible && Popup().text == text; }, timeoutMs, 5);
    }
    bool WaitHidden(DWORD timeoutMs = 3000) const {
        return WaitFor([&] { return !Popup().visible; }, timeoutMs, 5);
    }
    void ClickPopup() const {
        PostMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
        PostMessageA(popup, WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    }
    // The start-up notice shows once the message loop runs; clicked away, it
    // leaves the popup to the alerts.
    bool DismissNotice() const {
        if (!WaitFor([&] { return Popup().visible; }, kStartTimeout, 5)) return false;
        ClickPopup();
        return WaitHidden();
    }

    Installation installation;
    Process process;
    HWND frame = nullptr;
    HWND tray = nullptr;
    HWND popup = nullptr;
};

// One line of text in an open menu, as the screen shows it.
struct MenuLine {
    int width = 0;              // of the ink, in pixels
    std::uint32_t darkest = 0;  // 0x00RRGGBB of its darkest pixel
    bool Grey() const { return ((darkest >> 16) & 0xFF) > 0x60; }
};

int Brightness(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF); }

// Opens the tray menu and reads its lines of text from a screenshot, top to
// bottom; separators are left out. The menu is closed again.
std::vector<MenuLine> ReadTrayMenu(const AlertTray &t) {
    std::vector<MenuLine> lines;
    if (!PostTrayNotify(t.tray, 130, WM_RBUTTONUP)) return lines;
    HWND menu = WaitForWindowOf(t.process.Id(), "#32768", "", 5000);
    if (menu == nullptr || !WaitFor([&] { return IsWindowVisible(menu) != FALSE; }, 5000)) return lines;
    Sleep(200);  // drawn once it shows
    RECT r = {};
    GetWindowRect(menu, &r);
    Screenshot shot = Screenshot::Take();
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    WaitFor([&] { return !IsWindow(menu) || !IsWindowVisible(menu); }, 5000);
    if (!shot.Valid()) return lines;

    const int left = r.left + 3, right = r.right - 3;
    const std::uint32_t background = shot.Pixel(left, r.top + 3);
    bool inLine = false;
    for (int y = r.top + 3; y < r.bottom - 3; ++y) {
        int first = right, last = left - 1;
        std::uint32_t darkest = 0xFFFFFF;
        for (int x = left; x < right; ++x) {
            const std::uint32_t pixel = shot.Pixel(x, y);
            if (pixel == background) continue;
            first = std::min(first, x);
            last = std::max(last, x);
            if (Brightness(pixel) < Brightness(darkest)) darkest = pixel;
        }
        const bool ink = last >= first;
        const bool separator = ink && last - first > (right - left) * 8 / 10;
        if (!ink || separator) {
            inLine = false;
            continue;
        }
        if (!inLine) lines.push_back(MenuLine{0, 0xFFFFFF});
        inLine = true;
        MenuLine &line = lines.back();
        line.width = std::max(line.width, last - first + 1);
        if (Brightness(darkest) < Brightness(line.darkest)) line.darkest = darkest;
    }
    return lines;
}

// The menu's seventh entry, after two separators: the alert switch.
const size_t kSwitchLine = 5;

// The width of the ink of a label drawn in the menu font, as the menu draws it.
int InkWidth(const std::string &label) {
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const int width = 400, height = 40;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HFONT font = CreateFontIndirectA(&metrics.lfMenuFont);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 10, 5, label.c_str(), static_cast<int>(label.size()));
    GdiFlush();
    int first = width, last = -1;
    const auto *pixels = static_cast<const std::uint32_t *>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return last - first + 1;
}

// True when the line's ink is as wide as the label's, and no other switch
// label's: "Disable Messages" and "Enable Messages" differ by a few pixels.
::testing::AssertionResult Reads(const MenuLine &line, const std::string &label) {
    const int disable = InkWidth("Disable Messages"), enable = InkWidth("Enable Messages");
    if (disable - enable < 3)
        return ::testing::AssertionFailure() << "the two labels are too alike to tell apart";
    const int expected = label == "Disable Messages" ? disable : enable;
    if (std::abs(line.width - expected) <= 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "line " << line.width << " px wide; \"" << label << "\" is " << expected << " px";
}

TEST(AlertsTest, EngineAlertsShowOneAfterAnotherAndAClickMovesOn) {
    AlertTray t;
    ASSERT_NE(t.frame, nullptr);
    ASSERT_TRUE(t.DismissNotice());

    // The level and its colon are not shown; the sentence sits one line down.
    ASSERT_TRUE(Engine("--send \"ERROR:Backup failed\""));
    ASSERT_TRUE(t.WaitForText("\nBackup failed"));
    ASSERT_TRUE(WaitFor([&] { return t.Popup().rect.right - t.Popup().rect.left >= 198; }, 5000));
    t.ClickPopup();
    ASSERT_TRUE(t.WaitHidden(1000)) << "a click hides it at once";

    // A burst: the first runs its whole cycle, then the next comes by itself;
    // a click on the second moves on to the third at once.
    ASSERT_TRUE(Engine("--burst 3"));
    ASSERT_TRUE(t.WaitForText("\nAlert 1"));
    std::vector<std::string> seen{"\nAlert 1"};
    bool hiddenBetween = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            PopupState p = t.Popup();
            hiddenBetween = hiddenBetween || !p.visible;
            return p.visible && p.text != seen.back();
        },
        15000, 5));
    seen.push_back(t.Popup().text);
    EXPECT_TRUE(hiddenBetween) << "the next alert waits for the end of the cycle";
    t.ClickPopup();
    ASSERT_TRUE(t.WaitForText("\nAlert 3", 3000));
    seen.push_back(t.Popup().text);
    EXPECT_EQ(seen, (std::vector<std::string>{"\nAlert 1", "\nAlert 2", "\nAlert 3"}));
    t.ClickPopup();
    ASSERT_TRUE(t.WaitHidden());

    // Popups off: an alert shows nothing, yet the icon shows it on a left click.
    // The switch writes the file once the flag has changed.
    auto switchLineIs = [&](const char *line) {
        return WaitFor([&] { return SwitchLine(t.installation.ReadConf(kConsoleFile)) == line; }, 5000);
    };
    ASSERT_TRUE(PostCommand(t.frame, 32784));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(t.process.Id(), 5000, &box));
    ASSERT_TRUE(PressButton(box, IDYES));
    ASSERT_TRUE(switchLineIs("IPCAlerts=0"));
    ASSERT_TRUE(Engine("--send \"WARNING:Disk almost full\""));
    EXPECT_FALSE(WaitFor([&] { return t.Popup().visible; }, 2000, 5)) << t.Popup().text;
    // Turned on again, the alert that came meanwhile stays unshown.
    ASSERT_TRUE(PostCommand(t.frame, 32784));
    ASSERT_TRUE(switchLineIs("IPCAlerts=1"));
    EXPECT_TRUE(FindMessageBoxes(t.process.Id()).empty()) << "turning alerts on asks nothing";
    EXPECT_FALSE(WaitFor([&] { return t.Popup().visible; }, 1500, 5)) << t.Popup().text;
    EXPECT_EQ(SendTrayNotify(t.tray, 130, WM_LBUTTONUP), 1);
    EXPECT_TRUE(t.WaitForText("\nDisk almost full", 3000));
}

TEST(AlertsTest, OutlookBackupQuestionComesFirstAndAlertsWaitForIt) {
    AlertTray t;
    ASSERT_NE(t.frame, nullptr);
    ASSERT_TRUE(t.DismissNotice());

    ASSERT_TRUE(Engine("--send 441"));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(t.process.Id(), 10000, &box));
    EXPECT_EQ(box.caption, "Brimvault :: Microsoft Outlook Backup");
    EXPECT_EQ(
        box.text,
        "You have a Microsoft Outlook backup scheduled.\n\nBrimvault will need to shutdown and restart "
        "Outlook to complete this backup.\n\nPlease save any unsaved work you have in Outlook and click "
        "OK.\n\nIf you click Cancel, all your Outlook files will not be backed up");
    EXPECT_EQ(box.buttons, (std::vector<int>{IDOK, IDCANCEL}));
    // Sent while the question is open: received, and shown only after it.
    ASSERT_TRUE(Engine("--send INFO:one"));
    ASSERT_TRUE(Engine("--send INFO:two"));
    EXPECT_FALSE(t.Popup().visible);
    ASSERT_TRUE(PressButton(box, IDOK));
    EXPECT_TRUE(
        t.WaitForText("Brimvault is now closing Outlook\n\nOutlook will be restarted automatically once the "
                      "backup is complete"));
    t.ClickPopup();
    EXPECT_TRUE(t.WaitForText("\none", 5000));
    t.ClickPopup();
    EXPECT_TRUE(t.WaitForText("\ntwo", 5000));
    t.ClickPopup();
    ASSERT_TRUE(t.WaitHidden());

    // Cancel: nothing is queued, the next alert is the next thing shown.
    ASSERT_TRUE(Engine("--send \"441 whatever follows\""));
    ASSERT_TRUE(WaitForMessageBox(t.process.Id(), 10000, &box));
    ASSERT_TRUE(PressButton(box, IDCANCEL));
    ASSERT_TRUE(WaitFor([&] { return FindMessageBoxes(t.process.Id()).empty(); }, 5000));
    ASSERT_TRUE(Engine("--send INFO:three"));
    EXPECT_TRUE(WaitFor([&] { return t.Popup().visible; }, 10000, 5));
    EXPECT_EQ(t.Popup().text, "\nthree");
    t.ClickPopup();

    // The backup is done: the status text, then the warning of a failed close.
    ASSERT_TRUE(Engine("--send 442"));
    EXPECT_TRUE(t.WaitForText("\nOutlook Backup has been completed\nBrimvault is now restarting Outlook"));
    t.ClickPopup();
    ASSERT_TRUE(Engine("--send 446"));
    ASSERT_TRUE(WaitForMessageBox(t.process.Id(), 10000, &box));
    EXPECT_EQ(box.caption, "Brimvault :: Microsoft Outlook Backup");
    EXPECT_EQ(
        box.text,
        "Brimvault was unable to close Outlook\n\nAll Outlook related files were not backed up.\n\nFor more "
        "details, please see the backup report in Brimvault");
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    // A second one while it is open adds no box; the engine is not held up.
    ASSERT_TRUE(Engine("--send 446"));
    ASSERT_TRUE(Engine("--send INFO:four"));
    EXPECT_TRUE(t.WaitForText("\nfour"));
    EXPECT_EQ(FindMessageBoxes(t.process.Id()).size(), 1u);
    ASSERT_TRUE(PressButton(box, IDOK));
}

TEST(AlertsTest, SwitchAsksBeforeTurningOffAndTheChoiceSurvivesARestart) {
    AlertTray t;
    ASSERT_NE(t.frame, nullptr);
    const std::string before = "webconsoleport=6060\r\nbrowserprotocol=http\r\n";
    ASSERT_TRUE(t.installation.WriteConf(kConsoleFile, before));
    ASSERT_TRUE(t.DismissNotice());
    std::vector<MenuLine> menu = ReadTrayMenu(t);
    ASSERT_GT(menu.size(), kSwitchLine);
    EXPECT_TRUE(Reads(menu[kSwitchLine], "Disable Messages"));
    EXPECT_FALSE(menu[kSwitchLine].Grey());

    // No and Cancel change nothing: the next use asks again.
    for (int answer : {IDNO, IDCANCEL}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Cancel");
        ASSERT_TRUE(PostCommand(t.frame, 32784));
        MessageBoxInfo box;
        ASSERT_TRUE(WaitForMessageBox(t.process.Id(), 5000, &box));
        EXPECT_EQ(box.text, "Are you sure you want to Disable Alerts?");
        EXPECT_EQ(box.caption, "Brimvault 2.4");
        EXPECT_EQ(box.buttons, (std::vector<int>{IDCANCEL, IDYES, IDNO}));
        ASSERT_TRUE(PressButton(box, answer));
        ASSERT_TRUE(WaitFor([&] { return FindMessageBoxes(t.process.Id()).empty(); }, 5000));
        EXPECT_EQ(t.installation.ReadConf(kConsoleFile), before);
    }

    ASSERT_TRUE(PostCommand(t.frame, 32784));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(t.process.Id(), 5000, &box));
    ASSERT_TRUE(PressButton(box, IDYES));
    ASSERT_TRUE(WaitFor([&] { return t.installation.ReadConf(kConsoleFile) != before; }, 5000));
    EXPECT_EQ(t.installation.ReadConf(kConsoleFile), before + "IPCAlerts=0\r\n");
    menu = ReadTrayMenu(t);
    ASSERT_GT(menu.size(), kSwitchLine);
    EXPECT_TRUE(Reads(menu[kSwitchLine], "Enable Messages"));
    EXPECT_FALSE(menu[kSwitchLine].Grey());

    // Off survives a restart: no notice, and the switch now turns alerts on,
    // without a question.
    t.Restart();
    ASSERT_NE(t.frame, nullptr);
    ASSERT_TRUE(PostCommand(t.frame, 32784));
    ASSERT_TRUE(WaitFor([&] { return SwitchLine(t.installation.ReadConf(kConsoleFile)) == "IPCAlerts=1"; },
                        kStartTimeout));
    EXPECT_EQ(t.installation.ReadConf(kConsoleFile), before + "IPCAlerts=1\r\n");
    EXPECT_TRUE(FindMessageBoxes(t.process.Id()).empty());
    EXPECT_FALSE(t.Popup().visible) << "alerts were off at start-up: no notice";
    menu = ReadTrayMenu(t);
    ASSERT_GT(menu.size(), kSwitchLine);
    EXPECT_TRUE(Reads(menu[kSwitchLine], "Disable Messages"));
}

TEST(AlertsTest, SwitchIsDisabledWithoutTheWebConsole) {
    InstallOptions options;
    options.webConsole = false;
    AlertTray t(options);
    ASSERT_NE(t.frame, nullptr);
    const std::string before = "webconsoleport=6060\r\nIPCAlerts=1\r\n";
    ASSERT_TRUE(t.installation.WriteConf(kConsoleFile, before));
    ASSERT_TRUE(t.DismissNotice());

    std::vector<MenuLine> menu = ReadTrayMenu(t);
    ASSERT_GT(menu.size(), kSwitchLine);
    EXPECT_TRUE(menu[kSwitchLine].Grey());
    EXPECT_FALSE(menu[kSwitchLine - 2].Grey()) << "Start, above it, is enabled";
    // Disabled, it still reads as the switch's state gives it.
    EXPECT_TRUE(Reads(menu[kSwitchLine], "Disable Messages"));
    // A command that arrives anyway is dropped.
    ASSERT_TRUE(PostCommand(t.frame, 32784));
    EXPECT_FALSE(WaitForMessageBox(t.process.Id(), 2000, nullptr));
    EXPECT_EQ(t.installation.ReadConf(kConsoleFile), before);
}

}  // namespace
