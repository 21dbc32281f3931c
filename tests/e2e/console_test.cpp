// The web console, help and About entries of the running tray, with the
// browser stand-in registered as the prefix's command for web addresses. It
// records every start in Browser.log beside itself: the show state asked
// for, the command line and the arguments as the shell's parser splits them.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/Harness.h"
#include "tests/harness/RunningTray.h"

using namespace harness;

namespace {

// The tray runs at idle priority: on a busy machine it is slow to answer.
const DWORD kAnswerTimeout = 15000;
const char kEngine[] = "Brimvault.exe";
const char kHttpCommandKey[] = "SOFTWARE\\Classes\\http\\shell\\open\\command";
const UINT kWebConsole = 32773;
const UINT kHelp = 32781;
const UINT kAbout = 57664;

struct BrowserStart {
    std::string show;  // the wShowWindow asked for, or "none"
    std::string line;
    std::vector<std::string> args;  // after the program's name
};

std::vector<BrowserStart> ParseBrowserLog(const std::string &log) {
    std::vector<BrowserStart> starts;
    BrowserStart current;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find("\r\n", at);
        if (end == std::string::npos) break;  // a record still being written
        const std::string line = log.substr(at, end - at);
        at = end + 2;
        if (line.rfind("show ", 0) == 0) {
            current.show = line.substr(5);
        } else if (line.rfind("line ", 0) == 0) {
            current.line = line.substr(5);
        } else if (line.rfind("arg ", 0) == 0) {
            current.args.push_back(line.substr(4));
        } else if (line == "end") {
            starts.push_back(current);
            current = BrowserStart();
        }
    }
    return starts;
}

// The default value of the http command key; `present` false when it has none.
bool ReadHttpCommand(std::string &value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHttpCommandKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    char buffer[2048] = {};
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    const bool present = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(buffer),
                                          &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    value = buffer;
    return present;
}

bool WriteHttpCommand(const std::string &value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kHttpCommandKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                                   static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// The browser stand-in in a folder of its own, registered as the command that
// opens web addresses; the prefix's own command comes back at the end.
class RegisteredBrowser {
public:
    explicit RegisteredBrowser(const std::string &folder) : folder_(folder) {
        hadCommand_ = ReadHttpCommand(savedCommand_);
        RemoveTree(folder_);
        MakeDirectories(folder_);
        const std::string standins = WindowsPathOfUnix(EnvironmentValue("BV_STANDINS_DIR"));
        installed_ = CopyFileA((standins + "\\Browser.exe").c_str(), Exe().c_str(), FALSE) != FALSE;
    }
    ~RegisteredBrowser() {
        if (hadCommand_) {
            WriteHttpCommand(savedCommand_);
        } else {
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, kHttpCommandKey);
        }
        RemoveTree(folder_);
    }
    RegisteredBrowser(const RegisteredBrowser &) = delete;
    RegisteredBrowser &operator=(const RegisteredBrowser &) = delete;

    bool Installed() const { return installed_; }
    std::string Exe() const { return folder_ + "\\Browser.exe"; }
    // As browsers register themselves: the program in quotes, then its switches.
    bool RegisterAsCommand(const std::string &tail) { return WriteHttpCommand("\"" + Exe() + "\" " + tail); }
    bool RegisterNothing() { return WriteHttpCommand(""); }

    std::vector<BrowserStart> Starts() const {
        return ParseBrowserLog(ReadTextFile(folder_ + "\\Browser.log"));
    }
    bool WaitForStarts(size_t count, DWORD timeoutMs) const {
        return WaitFor([&] { return Starts().size() >= count; }, timeoutMs, 20);
    }

private:
    std::string folder_;
    std::string savedCommand_;
    bool hadCommand_ = false;
    bool installed_ = false;
};

std::string LowerHostName() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return std::string();
    char name[256] = {};
    gethostname(name, 255);
    WSACleanup();
    std::string host = name;
    for (char &c : host) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return host;
}

// The planted stand-in at the drive's root logs beside itself.
bool PlantedRan() { return GetFileAttributesA("C:\\Browser.log") != INVALID_FILE_ATTRIBUTES; }

bool EngineRuns() { return CountProcesses(kEngine) > 0; }

std::string Branding(const std::string &name, const std::string &helpUrlXml) {
    std::string text = "<Brimvault><Branding><Config BVServiceName=\"" + name +
                       "\"/><PopupWindowColor R=\"172\" G=\"24\" B=\"32\"/><Icon/><Image/>";
    if (!helpUrlXml.empty()) text += "<Help URL=\"" + helpUrlXml + "\"/>";
    return text + "</Branding></Brimvault>";
}

bool WriteConsoleSettings(const Installation &installation, const std::string &protocol) {
    return installation.WriteConf("WebConsoleConfiguration.conf", "webconsoleport=6161\r\nbrowserprotocol=" +
                                                                      protocol + "\r\nHTTPSPort=7443\r\n");
}

// Posts the web console command, answers the engine question with `button`,
// and returns what the box said.
MessageBoxInfo AnswerEngineQuestion(const RunningTray &tray, int button) {
    MessageBoxInfo box;
    EXPECT_TRUE(PostCommand(tray.frame, kWebConsole));
    if (!WaitForMessageBox(tray.process.Id(), kAnswerTimeout, &box)) {
        ADD_FAILURE() << "no question";
        return box;
    }
    EXPECT_TRUE(PressButton(box, button));
    EXPECT_TRUE(WaitFor([&] { return FindMessageBoxes(tray.process.Id()).empty(); }, kAnswerTimeout));
    return box;
}

// The About picture as the program holds it: bitmap resource 140.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

Picture LoadAboutPicture(const std::string &exe) {
    Picture picture;
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) return picture;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(140), MAKEINTRESOURCEA(2));  // RT_BITMAP
    const auto *info = found != nullptr
                           ? static_cast<const BITMAPINFOHEADER *>(LockResource(LoadResource(module, found)))
                           : nullptr;
    if (info != nullptr && info->biBitCount == 24 && info->biCompression == BI_RGB && info->biHeight > 0) {
        picture.width = info->biWidth;
        picture.height = info->biHeight;
        const auto *bits = reinterpret_cast<const std::uint8_t *>(info) + info->biSize;
        const size_t stride = (static_cast<size_t>(picture.width) * 3 + 3) & ~static_cast<size_t>(3);
        for (int y = 0; y < picture.height; ++y) {
            const std::uint8_t *row = bits + stride * static_cast<size_t>(picture.height - 1 - y);
            for (int x = 0; x < picture.width; ++x)
                picture.pixels.push_back(Rgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]));
        }
    }
    FreeLibrary(module);
    return picture;
}

// True when the screen shows the picture centred in the control, give or take
// the rounding of the centring.
bool ShowsPicture(const Screenshot &shot, const RECT &control, const Picture &picture) {
    if (!shot.Valid()) return false;
    const int left = control.left + (control.right - control.left - picture.width) / 2;
    const int top = control.top + (control.bottom - control.top - picture.height) / 2;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            bool all = true;
            for (int y = 20; y < picture.height - 20 && all; y += 17) {
                for (int x = 20; x < picture.width - 20 && all; x += 23) {
                    all = shot.Pixel(left + dx + x, top + dy + y) == picture.At(x, y);
                }
            }
            if (all) return true;
        }
    }
    return false;
}

}  // namespace

// Branded as "Acme Backup", installed under "C:\Program Files" with the
// browser there too, and a planted C:\Program.exe that must never run.
TEST(ConsoleTest, WebConsoleAsksForAStoppedEngineFollowsTheSettingsAndHelpAndAboutWork) {
    KillProcesses(kEngine);
    RegisteredBrowser browser("C:\\Program Files\\Brimvault Test Browser");
    ASSERT_TRUE(browser.Installed());
    ASSERT_TRUE(browser.RegisterAsCommand("-nohome"));
    ASSERT_TRUE(CopyFileA(browser.Exe().c_str(), "C:\\Program.exe", FALSE));
    struct Unplant {
        ~Unplant() {
            DeleteFileA("C:\\Program.exe");
            DeleteFileA("C:\\Browser.log");
        }
    } unplant;
    DeleteFileA("C:\\Browser.log");

    InstallOptions options;
    options.parent = "C:\\Program Files\\Brimvault Test";
    options.standIns = true;
    options.disarmed = true;
    Installation installation("Brimvault Home", options);
    ASSERT_TRUE(installation.Complete());
    // A help address that tries to end its quotes and add switches.
    const std::string hostileHelp = "https://help.example/a b\" --new-window \"c:\\evil\\";
    ASSERT_TRUE(installation.WriteConf(
        "BVTrayBranding.conf",
        Branding("Acme Backup", "https://help.example/a b&quot; --new-window &quot;c:\\evil\\")));
    ASSERT_TRUE(WriteConsoleSettings(installation, "http"));

    RunningTray tray(installation);
    ASSERT_TRUE(tray.Ready() && tray.WaitForNotice());
    const std::string host = LowerHostName();
    ASSERT_FALSE(host.empty());
    const std::string program = "c:\\program files\\brimvault test browser\\browser.exe";

    // Cancel: nothing is started.
    MessageBoxInfo box = AnswerEngineQuestion(tray, IDCANCEL);
    EXPECT_EQ(box.caption, "Acme Backup 2.4");
    EXPECT_EQ(box.text, "Acme Backup is currently not running.\n\rDo you want to start Acme Backup now?");
    EXPECT_EQ(box.buttons, (std::vector<int>{IDCANCEL, IDYES, IDNO}));
    EXPECT_FALSE(browser.WaitForStarts(1, 1500)) << "Cancel opened the browser";
    EXPECT_FALSE(EngineRuns());

    // No: the console opens anyway, maximized, and the engine stays down. The
    // settings are read again on every use.
    struct Use {
        const char *protocol;
        std::string address;
    } uses[] = {
        {"http", "http://" + host + ":6161"},
        {"https", "https://" + host + ":7443"},
        {"HTTPS", "HTTPS://" + host + ":7443"},
    };
    size_t count = 0;
    for (const Use &use : uses) {
        SCOPED_TRACE(use.protocol);
        ASSERT_TRUE(WriteConsoleSettings(installation, use.protocol));
        AnswerEngineQuestion(tray, IDNO);
        ASSERT_TRUE(browser.WaitForStarts(++count, kAnswerTimeout))
            << (PlantedRan() ? "the planted C:\\Program.exe ran" : "no browser");
        const BrowserStart start = browser.Starts().back();
        EXPECT_EQ(start.show, "3") << "shown maximized";
        EXPECT_EQ(start.args, std::vector<std::string>{use.address});
        EXPECT_EQ(start.line, "\"" + program + "\" \"" + use.address + "\"");
    }
    EXPECT_FALSE(EngineRuns());

    // A protocol that is not a protocol's name would reach the browser as a
    // switch of its own, or make a web address of another site; one that is
    // neither http nor https is not a web address. None opens anything, and
    // a box says why, before any question about the stopped engine.
    struct Refused {
        const char *protocol;
        std::string why;
    } refused[] = {
        {"--renderer-cmd-prefix=calc",
         "\"--renderer-cmd-prefix=calc\" is not the name of a protocol. Only http and https addresses are "
         "opened."},
        {"https://elsewhere.example/#",
         "\"https://elsewhere.example/#\" is not the name of a protocol. Only http and https addresses are "
         "opened."},
        {"ftp", "its protocol, \"ftp\", is neither http nor https."},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.protocol);
        ASSERT_TRUE(WriteConsoleSettings(installation, r.protocol));
        ASSERT_TRUE(PostCommand(tray.frame, kWebConsole));
        MessageBoxInfo refusal;
        const bool told = WaitForMessageBox(tray.process.Id(), kAnswerTimeout, &refusal);
        ASSERT_EQ(browser.Starts().size(), count)
            << "the browser was started: " << browser.Starts().back().line;
        ASSERT_TRUE(told) << "no box told why";
        EXPECT_EQ(refusal.caption, "Acme Backup 2.4");
        EXPECT_EQ(refusal.text, "The address \"" + std::string(r.protocol) + "://" + host +
                                    ":6161\" was not opened: " + r.why);
        EXPECT_EQ(refusal.buttons, std::vector<int>{IDOK});
        EXPECT_TRUE(PressButton(refusal, IDOK));
        EXPECT_TRUE(WaitFor([&] { return FindMessageBoxes(tray.process.Id()).empty(); }, kAnswerTimeout));
    }
    ASSERT_TRUE(WriteConsoleSettings(installation, "HTTPS"));

    // Yes: the engine starts, and the browser follows about two seconds later.
    ASSERT_TRUE(PostCommand(tray.frame, kWebConsole));
    ASSERT_TRUE(WaitForMessageBox(tray.process.Id(), kAnswerTimeout, &box));
    const DWORD pressed = GetTickCount();
    ASSERT_TRUE(PressButton(box, IDYES));
    ASSERT_TRUE(WaitFor(EngineRuns, kAnswerTimeout, 20));
    const DWORD engineUp = GetTickCount() - pressed;
    EXPECT_EQ(browser.Starts().size(), count) << "the browser came before the pause";
    ASSERT_TRUE(browser.WaitForStarts(++count, 20000));
    const DWORD browserUp = GetTickCount() - pressed;
    // The tray runs at idle priority and may be slow to react on a busy
    // machine; the pause between the two starts is what must hold.
    EXPECT_GE(browserUp - engineUp, 1500u) << "engine " << engineUp << " ms, browser " << browserUp << " ms";
    EXPECT_LE(browserUp - engineUp, 6000u) << "engine " << engineUp << " ms, browser " << browserUp << " ms";
    EXPECT_EQ(browser.Starts().back().args, std::vector<std::string>{"HTTPS://" + host + ":7443"});

    // Running: no question.
    ASSERT_TRUE(PostCommand(tray.frame, kWebConsole));
    ASSERT_TRUE(browser.WaitForStarts(++count, kAnswerTimeout));
    EXPECT_TRUE(FindMessageBoxes(tray.process.Id()).empty());
    EXPECT_EQ(CountProcesses(kEngine), 1);

    // Help: the hostile address arrives whole, as the one argument.
    ASSERT_TRUE(PostCommand(tray.frame, kHelp));
    ASSERT_TRUE(browser.WaitForStarts(++count, kAnswerTimeout));
    EXPECT_EQ(browser.Starts().back().show, "3");
    EXPECT_EQ(browser.Starts().back().args, std::vector<std::string>{hostileHelp});

    // About: the fixed caption and the picture whatever the branding; Escape closes it.
    ASSERT_TRUE(PostCommand(tray.frame, kAbout));
    HWND about = WaitForWindow(tray.Id(), FindAbout, kAnswerTimeout);
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(about) != FALSE; }, kAnswerTimeout));
    HWND picture = FindWindowExA(about, nullptr, "Static", nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(GetWindowLongA(picture, GWL_STYLE) & (SS_TYPEMASK | SS_CENTERIMAGE),
              SS_BITMAP | SS_CENTERIMAGE);
    const Picture expected = LoadAboutPicture(installation.TrayExe());
    ASSERT_EQ(expected.width, 443);
    ASSERT_EQ(expected.height, 277);
    RECT shown = {};
    GetWindowRect(picture, &shown);
    // Painting may lag behind the showing: look until it is there.
    EXPECT_TRUE(
        WaitFor([&] { return ShowsPicture(Screenshot::Take(), shown, expected); }, kAnswerTimeout, 200))
        << "picture control at " << shown.left << "," << shown.top;
    ASSERT_TRUE(PostMessageA(about, WM_KEYDOWN, VK_ESCAPE, 0));
    EXPECT_TRUE(WaitFor([&] { return IsWindow(about) == FALSE; }, kAnswerTimeout))
        << "Escape did not close it";

    EXPECT_FALSE(PlantedRan());
    EXPECT_EQ(browser.Starts().size(), count);
}

// A help address that is not a web address would reach the browser as a
// switch of its own: it opens nothing, and a box says why.
TEST(ConsoleTest, HelpAddressThatIsASwitchOpensNothingAndSaysWhy) {
    KillProcesses(kEngine);
    RegisteredBrowser browser("C:\\bvtest\\switch browser " + std::to_string(GetCurrentProcessId()));
    ASSERT_TRUE(browser.Installed());
    ASSERT_TRUE(browser.RegisterAsCommand("\"%1\""));
    Installation installation("Brimvault");
    DisarmWatchdog(installation);
    ASSERT_TRUE(installation.WriteConf("BVTrayBranding.conf", Branding("Acme", "--user-data-dir=C:\\x")));

    RunningTray tray(installation);
    ASSERT_TRUE(tray.Ready());
    ASSERT_TRUE(PostCommand(tray.frame, kHelp));
    MessageBoxInfo box;
    const bool told = WaitForMessageBox(tray.process.Id(), kAnswerTimeout, &box);
    ASSERT_TRUE(browser.Starts().empty()) << "the browser was started: " << browser.Starts().back().line;
    ASSERT_TRUE(told) << "no box told why";
    EXPECT_EQ(box.caption, "Acme 2.4");
    EXPECT_EQ(
        box.text,
        "The address \"--user-data-dir=C:\\x\" was not opened: \"--user-data-dir=C\" is not the name of a "
        "protocol. Only http and https addresses are opened.");
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_TRUE(PressButton(box, IDOK));
    EXPECT_TRUE(WaitFor([&] { return FindMessageBoxes(tray.process.Id()).empty(); }, kAnswerTimeout));
    EXPECT_FALSE(browser.WaitForStarts(1, 1500)) << "the browser was started";
}

// No branding: the local help pages. Then a console folder goes missing:
// neither the command nor a double click reaches the launcher, while Help
// stays enabled.
TEST(ConsoleTest, HelpOpensTheLocalPagesAndAMissingFolderDisablesTheConsole) {
    KillProcesses(kEngine);
    RegisteredBrowser browser("C:\\bvtest\\browser " + std::to_string(GetCurrentProcessId()));
    ASSERT_TRUE(browser.Installed());
    ASSERT_TRUE(browser.RegisterAsCommand("\"%1\""));
    InstallOptions options;
    options.standIns = true;
    options.disarmed = true;
    Installation installation("Brimvault Home With Blanks", options);
    ASSERT_TRUE(installation.Complete());

    RunningTray tray(installation);
    ASSERT_TRUE(tray.Ready() && tray.WaitForNotice());
    const std::string index = installation.Home() + "\\htmlgui\\help\\index.html";
    ASSERT_TRUE(PostCommand(tray.frame, kHelp));
    ASSERT_TRUE(browser.WaitForStarts(1, kAnswerTimeout));
    EXPECT_EQ(browser.Starts()[0].show, "3");
    EXPECT_EQ(browser.Starts()[0].args, std::vector<std::string>{index});

    ASSERT_TRUE(RemoveDirectoryA((installation.Home() + "\\php").c_str()));
    ASSERT_TRUE(PostCommand(tray.frame, kWebConsole));
    ASSERT_TRUE(PostTrayNotify(tray.tray, 130, WM_LBUTTONDBLCLK));
    // Help after them: once it arrives, the two before it were handled.
    ASSERT_TRUE(PostCommand(tray.frame, kHelp));
    ASSERT_TRUE(browser.WaitForStarts(2, kAnswerTimeout));
    Sleep(500);
    EXPECT_TRUE(FindMessageBoxes(tray.process.Id()).empty()) << "the launcher asked about the engine";
    ASSERT_EQ(browser.Starts().size(), 2u);
    EXPECT_EQ(browser.Starts()[1].args, std::vector<std::string>{index});
}

// No browser command at start-up: the shell's handler for the scheme (ours,
// registered after the tray looked) gets the address, maximized.
TEST(ConsoleTest, WithoutABrowserTheShellsHandlerOpensTheAddress) {
    KillProcesses(kEngine);
    RegisteredBrowser handler("C:\\bvtest\\handler " + std::to_string(GetCurrentProcessId()));
    ASSERT_TRUE(handler.Installed());
    ASSERT_TRUE(handler.RegisterNothing());
    InstallOptions options;
    options.disarmed = true;
    Installation installation("Brimvault", options);
    ASSERT_TRUE(installation.Complete());
    ASSERT_TRUE(
        installation.WriteConf("BVTrayBranding.conf", Branding("Acme", "http://help.example/a b&quot;c")));

    RunningTray tray(installation);
    ASSERT_TRUE(tray.Ready() && tray.WaitForNotice());
    ASSERT_TRUE(handler.RegisterAsCommand("\"%1\""));

    AnswerEngineQuestion(tray, IDNO);
    ASSERT_TRUE(handler.WaitForStarts(1, kAnswerTimeout)) << "the shell's handler was not started";
    EXPECT_EQ(handler.Starts()[0].show, "3");
    EXPECT_EQ(handler.Starts()[0].args, std::vector<std::string>{"http://" + LowerHostName() + ":6060"});

    ASSERT_TRUE(PostCommand(tray.frame, kHelp));
    ASSERT_TRUE(handler.WaitForStarts(2, kAnswerTimeout));
    EXPECT_EQ(handler.Starts()[1].args, std::vector<std::string>{"http://help.example/a%20b%22c"});
}
