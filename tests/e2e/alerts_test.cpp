// The engine's alerts in the running tray: sent through the pipe by the
// engine stand-in, shown in the popup one after another; the mail-program
// question; and the switch that turns popups off.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/Harness.h"
#include "tests/harness/MailStandIn.h"
#include "tests/harness/RunningTray.h"
#include "tests/e2e/TrayMenu.h"

using namespace harness;

namespace {

const char kConsoleFile[] = "WebConsoleConfiguration.conf";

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

// The alert tests' home: a branding file of the given Config element, and
// the watchdog disarmed, so that it leaves the missing engine alone and shows
// nothing.
InstallOptions AlertHome(const std::string &config = "<Config/>") {
    InstallOptions options;
    options.disarmed = true;
    options.branding = BrandingFile(config);
    return options;
}

// The menu's seventh entry, after two separators: the alert switch.
const size_t kSwitchLine = 5;

// The alert switch's two labels.
::testing::AssertionResult Reads(const MenuLine &line, const std::string &label) {
    return ReadsAmong(line, label, {"Disable Messages", "Enable Messages"});
}

TEST(AlertsTest, EngineAlertsShowOneAfterAnotherAndAClickMovesOn) {
    RunningTray t("Brimvault", AlertHome());
    ASSERT_TRUE(t.Ready());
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
    // The next one starts at once when the cycle ends, so the popup may be
    // hidden for less than a look; its sliding out is seen.
    bool slidOutBetween = false;
    long largest = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            PopupState p = t.Popup();
            const long area =
                p.visible ? static_cast<long>(p.rect.right - p.rect.left) * (p.rect.bottom - p.rect.top) : 0;
            if (p.text == seen.back()) {
                largest = std::max(largest, area);
                slidOutBetween = slidOutBetween || area < largest;
            }
            return p.visible && p.text != seen.back();
        },
        15000, 5));
    seen.push_back(t.Popup().text);
    EXPECT_TRUE(slidOutBetween) << "the next alert waits for the end of the cycle";
    t.ClickPopup();
    ASSERT_TRUE(t.WaitForText("\nAlert 3", 3000));
    seen.push_back(t.Popup().text);
    EXPECT_EQ(seen, (std::vector<std::string>{"\nAlert 1", "\nAlert 2", "\nAlert 3"}));
    t.ClickPopup();
    ASSERT_TRUE(t.WaitHidden());

    // Popups off: an alert shows nothing, yet the icon shows it on a left click
    // (an unseen error or warning would open Recent Messages instead).
    // The switch writes the file once the flag has changed.
    auto switchLineIs = [&](const char *line) {
        return WaitFor([&] { return SwitchLine(t.Home().ReadConf(kConsoleFile)) == line; }, kBusyUiMs);
    };
    ASSERT_TRUE(PostCommand(t.frame, 32784));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(t.process.Id(), 5000, &box));
    ASSERT_TRUE(PressButton(box, IDYES));
    ASSERT_TRUE(switchLineIs("IPCAlerts=0"));
    ASSERT_TRUE(Engine("--send \"INFO:Disk almost full\""));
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
    // The mail program runs, reached through its automation server; its
    // log shows what the tray asked of it.
    MailStandIn mail("C:\\bv-alerts-mail");
    ASSERT_TRUE(mail.Register());
    const DWORD running = mail.StartAsUser();
    ASSERT_NE(running, 0u);
    RunningTray t("Brimvault", AlertHome());
    ASSERT_TRUE(t.Ready());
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
    EXPECT_EQ(mail.Calls(), std::vector<std::string>{"Quit method"})
        << "asked to quit through the running copy";
    EXPECT_TRUE(mail.WaitForEnd(running, 10000));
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

    // The backup is done: the status text, and the mail program is started
    // again; its log-on fails here, which ends that cleanly and the tray
    // goes on.
    mail.ClearLog();
    mail.SetFailures("Logon 0x80040111\n");
    ASSERT_TRUE(Engine("--send 442"));
    EXPECT_TRUE(t.WaitForText("\nOutlook Backup has been completed\nBrimvault is now restarting Outlook"));
    // Everything let go: the application's last caller disconnected.
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::vector<std::string> released = mail.Releases();
            return !released.empty() && released.back() == "disconnect Application";
        },
        10000));
    const std::vector<std::string> calls = mail.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "GetNamespace method VT_BSTR:\"MAPI\"");
    EXPECT_EQ(calls[1].substr(0, calls[1].find(" -> ")),
              "Logon method VT_ERROR:0x80020004 VT_ERROR:0x80020004 VT_ERROR:0x80020004 VT_ERROR:0x80020004");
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
    RunningTray t("Brimvault", AlertHome());
    ASSERT_TRUE(t.Ready());
    const std::string before = "webconsoleport=6060\r\nbrowserprotocol=http\r\n";
    ASSERT_TRUE(t.Home().WriteConf(kConsoleFile, before));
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
        EXPECT_EQ(t.Home().ReadConf(kConsoleFile), before);
    }

    ASSERT_TRUE(PostCommand(t.frame, 32784));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(t.process.Id(), 5000, &box));
    ASSERT_TRUE(PressButton(box, IDYES));
    ASSERT_TRUE(WaitFor([&] { return t.Home().ReadConf(kConsoleFile) != before; }, kBusyUiMs));
    EXPECT_EQ(t.Home().ReadConf(kConsoleFile), before + "IPCAlerts=0\r\n");
    menu = ReadTrayMenu(t);
    ASSERT_GT(menu.size(), kSwitchLine);
    EXPECT_TRUE(Reads(menu[kSwitchLine], "Enable Messages"));
    EXPECT_FALSE(menu[kSwitchLine].Grey());

    // Off survives a restart: no notice, and the switch now turns alerts on,
    // without a question.
    t.Restart();
    ASSERT_TRUE(t.Ready());
    ASSERT_TRUE(PostCommand(t.frame, 32784));
    ASSERT_TRUE(WaitFor([&] { return SwitchLine(t.Home().ReadConf(kConsoleFile)) == "IPCAlerts=1"; },
                        kTrayStartTimeoutMs));
    EXPECT_EQ(t.Home().ReadConf(kConsoleFile), before + "IPCAlerts=1\r\n");
    EXPECT_TRUE(FindMessageBoxes(t.process.Id()).empty());
    EXPECT_FALSE(t.Popup().visible) << "alerts were off at start-up: no notice";
    menu = ReadTrayMenu(t);
    ASSERT_GT(menu.size(), kSwitchLine);
    EXPECT_TRUE(Reads(menu[kSwitchLine], "Disable Messages"));
}

// The switch's file held open by another program (a viewer, a backup
// agent) that shares reading and writing but not its deletion: the choice
// is saved all the same. A file that cannot be written at all (read-only)
// keeps the choice for this run only, and the user is told so, and why.
TEST(AlertsTest, SwitchSavesPastAHolderOfTheFileAndTellsWhenItCannotSave) {
    RunningTray t("Brimvault", AlertHome());
    ASSERT_TRUE(t.Ready());
    const std::string before = "webconsoleport=6060\r\n";
    ASSERT_TRUE(t.Home().WriteConf(kConsoleFile, before));
    ASSERT_TRUE(t.DismissNotice());
    const std::string path = t.Home().Home() + "\\conf\\" + kConsoleFile;

    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(PostCommand(t.frame, 32784));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(t.process.Id(), 5000, &box));
    ASSERT_TRUE(PressButton(box, IDYES));
    EXPECT_TRUE(
        WaitFor([&] { return t.Home().ReadConf(kConsoleFile) == before + "IPCAlerts=0\r\n"; }, kBusyUiMs));
    EXPECT_TRUE(WaitFor([&] { return FindMessageBoxes(t.process.Id()).empty(); }, 5000));
    CloseHandle(held);

    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(PostCommand(t.frame, 32784));  // on again: no question
    ASSERT_TRUE(WaitForMessageBox(t.process.Id(), kBusyUiMs, &box));
    const std::string told =
        "Messages are on again, but only until this program ends: the choice could not be saved, so the "
        "next start goes back to the saved setting.\n\nThe file " +
        path + " could not be written:\n";
    EXPECT_EQ(box.text.substr(0, told.size()), told);
    EXPECT_GT(box.text.size(), told.size()) << "the system's reason follows";
    EXPECT_EQ(box.caption, "Brimvault 2.4");
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    ASSERT_TRUE(PressButton(box, IDOK));
    EXPECT_EQ(t.Home().ReadConf(kConsoleFile), before + "IPCAlerts=0\r\n");
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(AlertsTest, SwitchIsDisabledWithoutTheWebConsole) {
    InstallOptions options = AlertHome();
    options.webConsole = false;
    RunningTray t("Brimvault", options);
    ASSERT_TRUE(t.Ready());
    const std::string before = "webconsoleport=6060\r\nIPCAlerts=1\r\n";
    ASSERT_TRUE(t.Home().WriteConf(kConsoleFile, before));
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
    EXPECT_EQ(t.Home().ReadConf(kConsoleFile), before);
}

std::vector<std::string> LogLines(const std::string &path) {
    std::vector<std::string> lines;
    const std::string text = ReadTextFile(path);
    size_t start = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// A history line without its time, which is the clock's: "LEVEL\ttext".
std::vector<std::string> Untimed(const std::vector<std::string> &lines) {
    std::vector<std::string> untimed;
    for (const std::string &line : lines) {
        const bool timed = line.size() > 20 && line[4] == '-' && line[13] == ':' && line[19] == '\t';
        untimed.push_back(timed ? line.substr(20) : "<no time: " + line + ">");
    }
    return untimed;
}

// Counts the alert events that a window of another process raises, as a
// screen reader would hear them: a hook on a thread of its own that pumps.
class AlertEventWatch {
public:
    explicit AlertEventWatch(HWND window) {
        watched_ = window;
        count_ = 0;
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, ready] {
            threadId_ = GetCurrentThreadId();
            HWINEVENTHOOK hook = SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr, OnEvent, 0,
                                                 0, WINEVENT_OUTOFCONTEXT);
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the stop is posted
            SetEvent(ready);
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
            if (hook != nullptr) UnhookWinEvent(hook);
        });
        WaitForSingleObject(ready, 5000);
        CloseHandle(ready);
    }
    ~AlertEventWatch() {
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    int Count() const { return count_; }

private:
    static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD,
                                 DWORD) {
        if (event == EVENT_SYSTEM_ALERT && hwnd == watched_ && object == OBJID_CLIENT &&
            child == CHILDID_SELF)
            ++count_;
    }
    static HWND watched_;
    static std::atomic<int> count_;
    std::thread thread_;
    std::atomic<DWORD> threadId_{0};
};
HWND AlertEventWatch::watched_ = nullptr;
std::atomic<int> AlertEventWatch::count_{0};

const char kProduct[] = "Acme Backup";
// The history entry is the menu's last line; the labels it may be taken for
// (digits are alike in width: the count itself is the unit tests' to check).
const std::vector<std::string> kHistoryLabels = {"Recent Messages", "Recent Messages (3 new)",
                                                 "Recent Messages (30 new)"};
const UINT kRecentMessages = 32785;
const int kHistoryList = 1001;
const int kHistoryClear = 1003;

::testing::AssertionResult HistoryEntryReads(const RunningTray &t, const std::string &label,
                                             DWORD timeoutMs = kBusyUiMs) {
    const std::vector<MenuLine> menu = ReadTrayMenu(t, timeoutMs);
    if (menu.size() != 8) return ::testing::AssertionFailure() << menu.size() << " lines in the menu";
    if (menu.back().Grey()) return ::testing::AssertionFailure() << "the history entry is disabled";
    return ReadsAmong(menu.back(), label, kHistoryLabels);
}

// The window is found as soon as it exists: wait until it is shown, which
// follows its filling.
HWND OpenHistory(const RunningTray &t) {
    PostCommand(t.frame, kRecentMessages);
    HWND history = WaitForWindow(t.Id(), FindHistory, 10000);
    if (history != nullptr) WaitFor([&] { return IsWindowVisible(history) != FALSE; }, 10000);
    return history;
}

TEST(MessageHistoryTest, MissedAlertsWaitInTheHistoryAndTheLogAndPopupsCountAsSeen) {
    const std::string log = MessageLogFolder(kProduct) + "\\messages.log";
    RemoveTree(MessageLogFolder(kProduct));
    InstallOptions options = AlertHome(std::string("<Config BVServiceName=\"") + kProduct + "\"/>");
    options.popups = false;
    RunningTray t("Brimvault", options);
    ASSERT_TRUE(t.Ready());
    ASSERT_TRUE(HistoryEntryReads(t, "Recent Messages", kTrayStartTimeoutMs));

    // Popups are off: the alerts show nothing, yet each is kept.
    ASSERT_TRUE(
        Engine("--send \"ERROR:Backup of C:\\Data failed\" --send \"WARNING:2 files skipped\" "
               "--send \"SUCCESS:Backup done\""));
    ASSERT_TRUE(WaitFor([&] { return LogLines(log).size() == 3; }, 5000)) << ReadTextFile(log);
    EXPECT_FALSE(t.Popup().visible);
    EXPECT_TRUE(HistoryEntryReads(t, "Recent Messages (3 new)"));

    HWND history = OpenHistory(t);
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(IsWindowVisible(history));
    HWND list = GetDlgItem(history, kHistoryList);
    WaitFor([&] { return ListBoxLines(list).size() == 3; }, 5000);
    const std::vector<std::string> shown = ListBoxLines(list);
    EXPECT_EQ(Untimed(shown), (std::vector<std::string>{"SUCCESS\tBackup done", "WARNING\t2 files skipped",
                                                        "ERROR\tBackup of C:\\Data failed"}));
    EXPECT_EQ(LogLines(log), std::vector<std::string>(shown.rbegin(), shown.rend())) << "oldest first";
    EXPECT_TRUE(HistoryEntryReads(t, "Recent Messages")) << "seen in the window";

    EXPECT_EQ(OpenHistory(t), history) << "opened again, the same window";
    SendMessageA(GetDlgItem(history, kHistoryClear), BM_CLICK, 0, 0);
    EXPECT_TRUE(ListBoxLines(list).empty());
    PostMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(history); }, 10000)) << "Escape closes it";

    // Popups on: what a popup showed is announced once and is not new. (Once
    // the start-up is over: turned on before, they would bring the notice.)
    t.WaitForStartUpEnd();
    ASSERT_TRUE(PostCommand(t.frame, 32784));
    ASSERT_TRUE(
        WaitFor([&] { return SwitchLine(t.Home().ReadConf(kConsoleFile)) == "IPCAlerts=1"; }, kBusyUiMs));
    AlertEventWatch announced(t.popup);
    ASSERT_TRUE(Engine("--send \"INFO:Backup started\" --send \"INFO:Backup finished\""));
    for (const char *text : {"\nBackup started", "\nBackup finished"}) {
        ASSERT_TRUE(t.WaitForText(text));
        ASSERT_TRUE(WaitFor([&] { return t.Popup().rect.right - t.Popup().rect.left >= 198; }, 5000));
        t.ClickPopup();
    }
    ASSERT_TRUE(t.WaitHidden());
    EXPECT_TRUE(WaitFor([&] { return announced.Count() >= 2; }, 3000));
    Sleep(300);
    EXPECT_EQ(announced.Count(), 2) << "once per alert shown";
    EXPECT_TRUE(HistoryEntryReads(t, "Recent Messages"));

    // Cleared for good: reopened, the window holds what came after.
    history = OpenHistory(t);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(Untimed(ListBoxLines(GetDlgItem(history, kHistoryList))),
              (std::vector<std::string>{"INFO\tBackup finished", "INFO\tBackup started"}));
    EXPECT_EQ(LogLines(log).size(), 5u) << "the log keeps everything";
    RemoveTree(MessageLogFolder(kProduct));
}

}  // namespace
