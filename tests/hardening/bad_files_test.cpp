// The real tray started on damaged files: each file it reads (the product
// configuration, the web console configuration, the branding and the
// installer's progress file) in turn empty, binary garbage, one 10 MiB line,
// UTF-16 with a byte-order mark, without a final line end, a folder in its
// place, and held open by another program without sharing. The tray must
// start, show its notice with what the files rightly give (the defaults where
// they give nothing), arm or disarm its watchdog as the progress file says,
// and write nothing at start-up.
//
// A tray start costs over ten seconds (the start-up pause), and only one tray
// runs at a time, so rows of one kind run together in one start: the files
// are read apart from one another, and each row's effect shows on its own.
// Rows whose effect would hide the others' (alerts off, a tray that ends at
// once) run alone. BV_BAD_FILES_ONE_BY_ONE=1 runs every row alone, to find
// which file a failing round is about.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "control/UpdateGuard.h"
#include "standins/PipeClient.h"
#include "tests/hardening/hardening_support.h"
#include "tests/hardening/tray_switch.h"
#include "tests/harness/Harness.h"
#include "tests/harness/RunningTray.h"

namespace {

using namespace harness;
using hardening::Snapshot;

struct Colour {
    int red;
    int green;
    int blue;
    bool operator==(const Colour &other) const {
        return red == other.red && green == other.green && blue == other.blue;
    }
};
const size_t kHugeLine = 10 << 20;

enum class File { Product, Console, Branding, Progress };

struct FileInfo {
    const char *label;
    const char *relative;  // below the home folder
};

const FileInfo kFiles[] = {
    {"product configuration", "conf\\BVConfiguration.conf"},
    {"web console configuration", "conf\\WebConsoleConfiguration.conf"},
    {"branding", "conf\\BVTrayBranding.conf"},
    {"progress", kProgressFileName},
};

const FileInfo &InfoOf(File file) { return kFiles[static_cast<int>(file)]; }

enum class Kind { Empty, Garbage, HugeLine, Utf16, NoFinalLineEnd, Folder, HeldOpen };

const char *LabelOf(Kind kind) {
    switch (kind) {
        case Kind::Empty:
            return "empty";
        case Kind::Garbage:
            return "binary garbage";
        case Kind::HugeLine:
            return "one 10 MiB line";
        case Kind::Utf16:
            return "UTF-16 with a byte-order mark";
        case Kind::NoFinalLineEnd:
            return "no final line end";
        case Kind::Folder:
            return "a folder in its place";
        case Kind::HeldOpen:
            return "held open without sharing";
    }
    return "?";
}

// What the alert switch does to the web console file of a round.
enum class SwitchOutcome {
    Saves,       // the file ends with the new setting
    LeavesFile,  // the file stays byte for byte (it cannot be read)
};

// What a damaged file does to a start. Every field left alone is what a
// start without that file shows.
struct Effect {
    std::string productName = "Brimvault";
    Colour colour = {172, 24, 32};
    bool alertsOn = true;  // the notice shows; so will alerts, once served
    bool watchdogArmed = true;
    bool endsAtOnce = false;  // the progress file names a running program
    SwitchOutcome switchOutcome = SwitchOutcome::Saves;
};

struct Row {
    File file;
    Kind kind;
    std::string bytes;  // the file's content; a folder holds it as "inside"
    Effect effect;
    bool alone = false;
};

const char kOurProduct[] =
    "<?xml version=\"1.0\"?>\r\n<Brimvault><Configuration><Module StartModule=\"601\"/>"
    "</Configuration></Brimvault>";
const char kAcmeBranding[] =
    "<?xml version=\"1.0\"?>\r\n<Brimvault><Branding><Config BVServiceName=\"Acme\"/>"
    "<PopupWindowColor R=\"20\" G=\"120\" B=\"220\"/></Branding></Brimvault>";
const char kInstaller[] = "step 3\r\nC:\\Temp\\setup\\BvUpdate.exe";

Effect Acme() {
    Effect effect;
    effect.productName = "Acme";
    effect.colour = {20, 120, 220};
    return effect;
}

Effect WatchdogDisarmed() {
    Effect effect;
    effect.watchdogArmed = false;
    return effect;
}

Effect SwitchLeavesFile() {
    Effect effect;
    effect.switchOutcome = SwitchOutcome::LeavesFile;
    return effect;
}

std::vector<Row> Rows() {
    using hardening::Garbage;
    using hardening::Utf16;
    const std::string huge(kHugeLine, '6');
    Effect alertsOff;
    alertsOff.alertsOn = false;
    Effect endsAtOnce;
    endsAtOnce.endsAtOnce = true;
    return {
        {File::Product, Kind::Empty, "", {}},
        {File::Product, Kind::Garbage, Garbage(1, 4096), {}},
        {File::Product, Kind::HugeLine, "module=" + huge, {}},
        {File::Product, Kind::Utf16, Utf16(kOurProduct), {}},
        {File::Product, Kind::NoFinalLineEnd, kOurProduct, {}},
        {File::Product, Kind::Folder, kOurProduct, {}},
        {File::Product, Kind::HeldOpen, kOurProduct, {}},

        {File::Console, Kind::Empty, "", {}},
        {File::Console, Kind::Garbage, Garbage(2, 4096), {}},
        {File::Console, Kind::HugeLine, "webconsoleport=" + huge, {}},
        // Not understood, so not off.
        {File::Console, Kind::Utf16, Utf16("webconsoleport=6060\r\nIPCAlerts=0\r\n"), {}},
        // The last line counts without its line end.
        {File::Console, Kind::NoFinalLineEnd, "webconsoleport=6060\r\nIPCAlerts=0", alertsOff, true},
        {File::Console, Kind::Folder, "IPCAlerts=0\r\n", SwitchLeavesFile()},
        // Unreadable: the default, alerts on, whatever the file says.
        {File::Console, Kind::HeldOpen, "webconsoleport=6060\r\nIPCAlerts=0\r\n", SwitchLeavesFile()},

        {File::Branding, Kind::Empty, "", {}},
        {File::Branding, Kind::Garbage, Garbage(3, 4096), {}},
        {File::Branding, Kind::HugeLine,
         "<Brimvault><Branding><Config BVServiceName=\"Acme\" Note=\"" + std::string(kHugeLine, 'n') +
             "\"/><PopupWindowColor R=\"20\" G=\"120\" B=\"220\"/></Branding></Brimvault>",
         Acme()},
        {File::Branding, Kind::Utf16, Utf16(kAcmeBranding), {}},
        {File::Branding, Kind::NoFinalLineEnd, kAcmeBranding, Acme()},
        {File::Branding, Kind::Folder, kAcmeBranding, {}},
        {File::Branding, Kind::HeldOpen, kAcmeBranding, {}},

        {File::Progress, Kind::Empty, "", {}},
        {File::Progress, Kind::Garbage, Garbage(4, 4096), {}},
        {File::Progress, Kind::HugeLine, std::string(kHugeLine, 'p'), {}},
        // The tray's own name, not understood: the tray goes on.
        {File::Progress, Kind::Utf16, Utf16("step 3\r\nC:\\Brimvault\\bin\\BrimvaultTray.exe\r\n"), {}},
        // The tray's own name on the last line, read without its line end:
        // an installer of that name runs, so the tray leaves at once.
        {File::Progress, Kind::NoFinalLineEnd, "step 3\r\nC:\\Brimvault\\bin\\BrimvaultTray.exe", endsAtOnce,
         true},
        // Unreadable: the watchdog starts disarmed.
        {File::Progress, Kind::Folder, kInstaller, WatchdogDisarmed()},
        {File::Progress, Kind::HeldOpen, kInstaller, WatchdogDisarmed()},
    };
}

// Rows that start together: by kind, in table order, each lone row apart.
std::vector<std::vector<Row>> Rounds(const std::vector<Row> &rows, bool oneByOne) {
    std::vector<std::vector<Row>> rounds;
    const Kind kinds[] = {Kind::Empty,          Kind::Garbage, Kind::HugeLine, Kind::Utf16,
                          Kind::NoFinalLineEnd, Kind::Folder,  Kind::HeldOpen};
    for (Kind kind : kinds) {
        std::vector<Row> together;
        for (const Row &row : rows) {
            if (row.kind != kind) continue;
            if (row.alone || oneByOne) {
                rounds.push_back({row});
            } else {
                together.push_back(row);
            }
        }
        if (!together.empty()) rounds.push_back(together);
    }
    return rounds;
}

// What the round's start must show: each row's effect where it has one.
Effect Merge(const std::vector<Row> &round) {
    Effect merged;
    for (const Row &row : round) {
        const Effect plain;
        const Effect &e = row.effect;
        if (e.productName != plain.productName) merged.productName = e.productName;
        if (!(e.colour == plain.colour)) merged.colour = e.colour;
        merged.alertsOn = merged.alertsOn && e.alertsOn;
        merged.watchdogArmed = merged.watchdogArmed && e.watchdogArmed;
        merged.endsAtOnce = merged.endsAtOnce || e.endsAtOnce;
        if (row.file == File::Console) merged.switchOutcome = e.switchOutcome;
    }
    return merged;
}

std::string Describe(const std::vector<Row> &round) {
    std::string text;
    for (const Row &row : round) text += std::string(text.empty() ? "" : ", ") + InfoOf(row.file).label;
    return std::string(LabelOf(round.front().kind)) + ": " + text;
}

// Lays the round's damage out; the returned handles hold files open without
// sharing until they are closed.
std::vector<std::unique_ptr<void, decltype(&CloseHandle)>> Damage(const Installation &installation,
                                                                  const std::vector<Row> &round) {
    std::vector<std::unique_ptr<void, decltype(&CloseHandle)>> held;
    for (const Row &row : round) {
        const std::string path = installation.Home() + "\\" + InfoOf(row.file).relative;
        if (row.kind == Kind::Folder) {
            EXPECT_TRUE(MakeDirectories(path));
            EXPECT_TRUE(WriteTextFile(path + "\\inside", row.bytes));
            continue;
        }
        EXPECT_TRUE(WriteTextFile(path, row.bytes)) << path;
        if (row.kind == Kind::HeldOpen) {
            HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
            held.emplace_back(file, &CloseHandle);
        }
    }
    return held;
}

// What the tray may not change at start-up: the conf folder, the progress
// file (or folder) and the names in the home folder.
Snapshot FilesOf(const Installation &installation) {
    Snapshot snapshot;
    hardening::TakeSnapshot(installation.Home() + "\\conf", "conf", snapshot);
    hardening::TakeSnapshot(installation.Home() + "\\" + kProgressFileName, kProgressFileName, snapshot);
    for (const std::string &name : hardening::ListFolder(installation.Home())) snapshot["home: " + name] = "";
    return snapshot;
}

// Where two snapshots differ, for the failure message.
std::string Differences(const Snapshot &before, const Snapshot &after) {
    std::string text;
    for (const auto &entry : before) {
        auto found = after.find(entry.first);
        if (found == after.end()) {
            text += "  gone: " + entry.first + "\n";
        } else if (found->second != entry.second) {
            text += "  changed: " + entry.first + " (" + std::to_string(entry.second.size()) + " -> " +
                    std::to_string(found->second.size()) + " bytes)\n";
        }
    }
    for (const auto &entry : after)
        if (before.find(entry.first) == before.end()) text += "  new: " + entry.first + "\n";
    return text;
}

std::string NoticeFor(const std::string &productName) {
    return "\n" + productName + " web server started. Starting " + productName + " application now ...";
}

void ExpectNotice(const RunningTray &tray, const Effect &expected) {
    const HWND popup = tray.popup;
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(tray.WaitForNotice()) << "no notice";
    ASSERT_TRUE(
        WaitFor([&] { return ReadPopup(popup).rect.right - ReadPopup(popup).rect.left >= 198; }, 5000));
    const PopupState state = ReadPopup(popup);
    EXPECT_EQ(state.text, NoticeFor(expected.productName));
    Screenshot shot = Screenshot::Take();
    ASSERT_TRUE(shot.Valid());
    const std::uint32_t colour = Rgb(expected.colour.red, expected.colour.green, expected.colour.blue);
    // Beside the title, which is drawn in the middle of the band.
    EXPECT_EQ(shot.Pixel(state.rect.left + 8, state.rect.top + 10), colour) << "title band";
    EXPECT_EQ(shot.Pixel(state.rect.left, state.rect.top + 70), colour) << "frame";
}

// An armed watchdog finds no engine on its first pass and starts it without
// asking; a disarmed one leaves it alone.
void ExpectWatchdog(bool armed) {
    if (armed) {
        EXPECT_TRUE(WaitFor([] { return CountProcesses("Brimvault.exe") > 0; }, 15000))
            << "the armed watchdog did not start the engine";
    } else {
        Sleep(4000);
        EXPECT_EQ(CountProcesses("Brimvault.exe"), 0) << "a disarmed watchdog started the engine";
    }
}

// An alert sent through the pipe reaches the tray: its per-user log, written
// as the alert arrives, holds it (the popup is the notice's still).
void ExpectAlertServed(const Effect &expected, const std::string &round) {
    const std::string sentence = "Served while " + round;
    ASSERT_TRUE(pipeclient::SendMessageTo("\\\\.\\pipe\\Brimvault_Message", "INFO:" + sentence, 20000));
    const std::string log = MessageLogFolder(expected.productName) + "\\messages.log";
    EXPECT_TRUE(WaitFor([&] { return ReadTextFile(log).find(sentence) != std::string::npos; }, 10000))
        << "the alert did not arrive";
}

// The switch saves its setting, or leaves a file it cannot read byte for
// byte; a held file is held again while the switch is turned.
void ExpectSwitch(const RunningTray &tray, const Installation &installation, const std::vector<Row> &round,
                  const Effect &expected) {
    const std::string console = installation.Home() + "\\conf\\WebConsoleConfiguration.conf";
    const DWORD attributes = GetFileAttributesA(console.c_str());
    const bool isFolder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::string watched = isFolder ? console + "\\inside" : console;
    const std::string old = hardening::ReadBytes(watched);
    HANDLE hold = INVALID_HANDLE_VALUE;
    for (const Row &row : round) {
        if (row.file == File::Console && row.kind == Kind::HeldOpen)
            hold = CreateFileA(console.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    // A rewrite of a 10 MiB file takes seconds at the tray's idle priority.
    const DWORD waitMs = expected.switchOutcome == SwitchOutcome::Saves ? 30000 : 2000;
    const bool turned = hardening::TurnSwitch(tray, expected.alertsOn, watched, waitMs);
    if (hold != INVALID_HANDLE_VALUE) CloseHandle(hold);
    if (!turned) return;
    const std::string now = hardening::ReadBytes(watched);
    if (expected.switchOutcome == SwitchOutcome::LeavesFile) {
        EXPECT_EQ(now, old) << "the switch changed a file it cannot read";
        return;
    }
    const std::string line = expected.alertsOn ? "IPCAlerts=0\r\n" : "IPCAlerts=1\r\n";
    EXPECT_TRUE(now.size() >= line.size() && now.compare(now.size() - line.size(), line.size(), line) == 0)
        << "the switch did not save its setting";
}

void RunRound(const std::vector<Row> &round) {
    const Effect expected = Merge(round);
    const DWORD began = GetTickCount();
    KillProcesses("Brimvault.exe");
    InstallOptions options;
    options.standIns = true;
    Installation installation("Brimvault", options);
    ASSERT_TRUE(installation.Complete());
    auto held = Damage(installation, round);
    Snapshot before = FilesOf(installation);
    // Held files cannot be read now: their bytes are what was written.
    for (const Row &row : round)
        if (row.kind == Kind::HeldOpen) before[InfoOf(row.file).relative] = row.bytes;

    // A tray that leaves at once is waited for no longer than its leaving.
    RunningTray tray(installation);
    ASSERT_TRUE(tray.process.Started());
    if (expected.endsAtOnce) {
        DWORD code = 1;
        EXPECT_TRUE(tray.process.WaitForExit(20000, &code)) << "the tray did not leave";
        EXPECT_EQ(code, 0u);
    } else {
        ASSERT_TRUE(tray.Ready()) << "the tray did not start";
        if (expected.alertsOn) {
            ExpectNotice(tray, expected);
            ExpectAlertServed(expected, Describe(round));
            ExpectWatchdog(expected.watchdogArmed);
        } else {
            // The watchdog starts just before the notice would show.
            ASSERT_TRUE(expected.watchdogArmed) << "a round with alerts off needs the watchdog as its clock";
            ExpectWatchdog(true);
            EXPECT_FALSE(WaitFor([&] { return IsWindowVisible(tray.popup) != FALSE; }, 3000))
                << "a notice showed";
        }
    }

    // Nothing written at start-up; the switch comes after that look.
    held.clear();
    EXPECT_EQ(Differences(before, FilesOf(installation)), "") << "the tray changed files";
    if (!expected.endsAtOnce) ExpectSwitch(tray, installation, round, expected);
    std::printf("round \"%s\": %.1f s\n", Describe(round).c_str(), (GetTickCount() - began) / 1000.0);
}

}  // namespace

TEST(BadFilesTest, TrayStartsWithTheRightDefaultsAndWritesNothing) {
    const bool oneByOne = hardening::EnvironmentNumber("BV_BAD_FILES_ONE_BY_ONE", 0) != 0;
    for (const std::vector<Row> &round : Rounds(Rows(), oneByOne)) {
        SCOPED_TRACE(Describe(round));
        RunRound(round);
    }
}
