// The tray in the user's display language. Windows picks the German or the
// French resources; what the tray writes (its settings, its log) stays as in
// English. These run in the entries that start the tests with a German or a
// French display language (BV_DISPLAY_LANGUAGE names it) and are skipped in
// the others. Expected texts are in the ANSI code page 1252, as the tray's
// windows hold them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/TrayMenu.h"
#include "tests/harness/Harness.h"
#include "tests/harness/RunningTray.h"

using namespace harness;

namespace {

const char kProduct[] = "Acme Backup";
const char kConsoleFile[] = "WebConsoleConfiguration.conf";
const UINT kAlertSwitch = 32784;
const size_t kAboutLine = 0, kSwitchLine = 5;

// Whether this run is the one of `language`; the run's display language must
// then be that language, or the entry is set up wrong.
::testing::AssertionResult RunsIn(const char *language, LANGID primary) {
    if (EnvironmentValue("BV_DISPLAY_LANGUAGE") != language) return ::testing::AssertionFailure();
    const LANGID shown = PRIMARYLANGID(GetUserDefaultUILanguage());
    EXPECT_EQ(shown, primary) << "the entry of " << language << " runs in another display language";
    return ::testing::AssertionSuccess();
}

InstallOptions LanguageHome() {
    InstallOptions options;
    options.disarmed = true;
    options.branding = BrandingFile(std::string("<Config BVServiceName=\"") + kProduct + "\"/>");
    return options;
}

bool Engine(const std::string &switches) {
    const std::string engine = WindowsPathOfUnix(EnvironmentValue("BV_STANDINS_DIR")) + "\\Brimvault.exe";
    Process sender = Process::Start("\"" + engine + "\" " + switches);
    DWORD code = 0xdeadbeef;
    return sender.Started() && sender.WaitForExit(60000, &code) && code == 0;
}

// The log with each line's time ("YYYY-MM-DD hh:mm:ss", the clock's) masked.
std::string LogWithoutTimes(const std::string &text) {
    std::string masked = text;
    for (size_t start = 0; start + 19 < masked.size();) {
        masked.replace(start, 19, "YYYY-MM-DD hh:mm:ss");
        const size_t end = masked.find("\r\n", start);
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return masked;
}

// What one language shows of the menu and the switch.
struct LanguageCase {
    const char *language;
    LANGID primary;
    const char *about;     // the menu's first line
    const char *disable;   // the switch, while messages are on
    const char *enable;    // ... and off
    const char *question;  // asked before messages are turned off
    const char *notice;    // the start-up notice, as the popup lays it out
};

const LanguageCase kGerman = {
    "de",
    LANG_GERMAN,
    "Info \xfc"
    "ber Acme Backup",
    "Meldungen deaktivieren",
    "Meldungen aktivieren",
    "M\xf6"
    "chten Sie die Meldungen wirklich deaktivieren?",
    "\nDer Webserver von Acme Backup wurde gestartet. Die Anwendung Acme Backup wird jetzt gestartet ...",
};

const LanguageCase kFrench = {
    "fr",
    LANG_FRENCH,
    "\xc0 propos de Acme Backup",
    "D\xe9sactiver les messages",
    "Activer les messages",
    "Voulez-vous vraiment d\xe9sactiver les messages ?",
    "\nLe serveur Web de Acme Backup a d\xe9marr\xe9. D\xe9marrage de l'application Acme Backup...",
};

// The menu reads the language's labels, not the English ones, and the switch
// asks its question in the language. Returns the configuration file the
// switch left, and the log the alert left.
void CheckMenuAndSwitch(const LanguageCase &c, std::string &conf, std::string &log) {
    const std::string logPath = MessageLogFolder(kProduct) + "\\messages.log";
    RemoveTree(MessageLogFolder(kProduct));
    RunningTray t("Brimvault", LanguageHome());
    ASSERT_TRUE(t.Ready());
    const std::string before = "webconsoleport=6060\r\nbrowserprotocol=http\r\n";
    ASSERT_TRUE(t.Home().WriteConf(kConsoleFile, before));
    ASSERT_TRUE(t.WaitForNotice());
    EXPECT_TRUE(t.WaitForText(c.notice, 5000)) << "the popup shows \"" << t.Popup().text << "\"";
    t.ClickPopup();
    ASSERT_TRUE(t.WaitHidden());

    std::vector<MenuLine> menu = ReadTrayMenu(t);
    ASSERT_EQ(menu.size(), 8u);
    EXPECT_TRUE(ReadsAmong(menu[kAboutLine], c.about, {"About Acme Backup"}));
    EXPECT_TRUE(ReadsAmong(menu[kSwitchLine], c.disable, {"Disable Messages", c.enable}));

    // An alert is logged as in English.
    ASSERT_TRUE(Engine("--send \"ERROR:Backup of C:\\Data failed\""));
    ASSERT_TRUE(t.WaitForText("\nBackup of C:\\Data failed"));
    t.ClickPopup();
    ASSERT_TRUE(t.WaitHidden());

    ASSERT_TRUE(PostCommand(t.frame, kAlertSwitch));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(t.process.Id(), kBusyUiMs, &box));
    EXPECT_EQ(box.text, c.question);
    EXPECT_EQ(box.caption, "Acme Backup 2.4");
    ASSERT_TRUE(PressButton(box, IDYES));
    ASSERT_TRUE(WaitFor([&] { return t.Home().ReadConf(kConsoleFile) != before; }, kBusyUiMs));
    menu = ReadTrayMenu(t);
    ASSERT_EQ(menu.size(), 8u);
    EXPECT_TRUE(ReadsAmong(menu[kSwitchLine], c.enable, {"Enable Messages", c.disable}));
    conf = t.Home().ReadConf(kConsoleFile);
    log = ReadTextFile(logPath);
    RemoveTree(MessageLogFolder(kProduct));
}

TEST(DisplayLanguageTest, GermanMenuQuestionAndNoticeWhileTheFilesStayAsInEnglish) {
    if (!RunsIn(kGerman.language, kGerman.primary)) GTEST_SKIP() << "runs with a German display language";
    std::string conf, log;
    ASSERT_NO_FATAL_FAILURE(CheckMenuAndSwitch(kGerman, conf, log));
    // The bytes an English run writes (the alert tests' own expectations).
    EXPECT_EQ(conf, "webconsoleport=6060\r\nbrowserprotocol=http\r\nIPCAlerts=0\r\n");
    EXPECT_EQ(LogWithoutTimes(log), "YYYY-MM-DD hh:mm:ss\tERROR\tBackup of C:\\Data failed\r\n");
}

TEST(DisplayLanguageTest, FrenchMenuAndQuestion) {
    if (!RunsIn(kFrench.language, kFrench.primary)) GTEST_SKIP() << "runs with a French display language";
    std::string conf, log;
    ASSERT_NO_FATAL_FAILURE(CheckMenuAndSwitch(kFrench, conf, log));
    EXPECT_EQ(conf, "webconsoleport=6060\r\nbrowserprotocol=http\r\nIPCAlerts=0\r\n");
    EXPECT_EQ(LogWithoutTimes(log), "YYYY-MM-DD hh:mm:ss\tERROR\tBackup of C:\\Data failed\r\n");
}

}  // namespace
