// The line form of the plain settings files and the pure platform rules,
// as tables of cases.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "config/LineForm.h"
#include "config/PlatformRules.h"

namespace {

using Lines = std::vector<std::string>;

// The first '=' alone divides the line, so "a=b=c" gives key "a" and value "b=c". Blanks and tabs
// stay on both sides, which is why "webconsoleport = 8080" has a key ending in a blank and matches
// no setting in the later tables. A line without '=' comes back whole as both key and value, and
// the alerts and console tables build on that.
TEST(ConfigLineFormTest, SplitsAtFirstEqualsWithoutTrimming) {
    struct Case {
        const char *line;
        const char *key;
        const char *value;
    };
    const Case cases[] = {
        {"webconsoleport=6060", "webconsoleport", "6060"},
        {"webconsoleport = 8080", "webconsoleport ", " 8080"},
        {"a=b=c", "a", "b=c"},
        {"=value", "", "value"},
        {"key=", "key", ""},
        {"IPCAlerts", "IPCAlerts", "IPCAlerts"},
        {"", "", ""},
        {"# comment=1", "# comment", "1"},
        {"tab\t=\tx", "tab\t", "\tx"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const KeyValue kv = SplitKeyValue(c.line);
        EXPECT_EQ(kv.key, c.key);
        EXPECT_EQ(kv.value, c.value);
    }
}

// The rules are those of a text mode read on Windows: CR LF ends a line, a CR without LF after it
// stays in the text, and the byte 0x1a ends the input wherever it stands. Only one CR goes with
// the LF, so "a\r\r\n" leaves "a\r". A line end at the very end of the input opens no further
// empty line.
TEST(ConfigLineFormTest, CutsLinesAsTextModeReadsThem) {
    struct Case {
        std::string bytes;
        Lines lines;
    };
    // A hex escape takes in every hex digit after it, so the literals with \x1a are broken before
    // the "c" and the "a" that follow. The row with a zero byte gives its length, 5, because the
    // constructor without a length would stop at "a".
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"\n", {""}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\rb\r\n", {"a\rb"}},
        {"a\r\r\n", {"a\r"}},
        {"a\r", {"a\r"}},
        {"a\r\nb\x1a"
         "c\r\nd\r\n",
         {"a", "b"}},
        {"\x1a"
         "a\r\n",
         {}},
        {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
        {std::string(10000, 'x') + "\r\nIPCAlerts=0", {std::string(10000, 'x'), "IPCAlerts=0"}},
    };
    for (const Case &c : cases) {
        // PrintToString shows control bytes as escapes, and the cut to 40 bytes keeps the row of
        // 10000 characters from filling the log.
        SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 40)));
        EXPECT_EQ(SplitTextModeLines(c.bytes), c.lines);
    }
}

// A CR LF pair split between two reads still ends one line.
TEST(ConfigLineFormTest, SplitterGivesSameLinesForEveryChunkSize) {
    // One input holds a plain CR LF, a lone CR inside a line, an empty line, and a last line
    // without an end.
    const std::string bytes = "webconsoleport=1\r\nlone\rcr\r\n\r\nlast=\r\nno end";
    const Lines whole = SplitTextModeLines(bytes);
    // With chunk 1 each CR arrives apart from its LF. With chunk 17 the first piece is
    // "webconsoleport=1" plus the CR, and the LF opens the second piece. The splitter therefore
    // has to remember a CR at the end of one Feed until the next one.
    for (size_t chunk = 1; chunk <= bytes.size(); ++chunk) {
        SCOPED_TRACE(chunk);
        TextModeLineSplitter splitter;
        Lines lines;
        for (size_t at = 0; at < bytes.size(); at += chunk) splitter.Feed(bytes.substr(at, chunk), lines);
        // "no end" has no line end to complete it, so it comes out only when Finish says that no
        // more bytes follow.
        splitter.Finish(lines);
        EXPECT_EQ(lines, whole);
    }
    // The loop only compares two ways of cutting with each other; this fixed list also catches a
    // mistake that both share.
    EXPECT_EQ(whole, (Lines{"webconsoleport=1", "lone\rcr", "", "last=", "no end"}));
}

// Leading white space and one sign are accepted, then digits up to the first other character; with
// no digits the result is 0. Numbers out of range stop at the nearest limit: "4294967296" is 2 to
// the power 32 and gives INT_MAX, where a wrapped 32-bit value would be 0 and would turn a switch
// off.
TEST(ConfigLineFormTest, ReadsNumbersAsAtoiDoes) {
    struct Case {
        const char *text;
        int value;
    };
    const Case cases[] = {
        {"0", 0},
        {"1", 1},
        {"2", 2},
        {" 1", 1},
        {"\t\n 7", 7},
        {"+5", 5},
        {"-3", -3},
        {"12px", 12},
        {"px", 0},
        {"", 0},
        {"off", 0},
        {"- 1", 0},
        {"1 2", 1},
        {"0x10", 0},
        {"IPCAlerts", 0},
        {"00001", 1},
        {"2147483647", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"4294967296", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadDecimal(c.text), c.value);
    }
}

// Unlike ReadDecimal, this scan reports whether it found a number, and a failure leaves the target
// as it was. "2147483648" is one above INT_MAX and fails instead of stopping at the limit. Text
// after the digits is no failure: "0x10" reads the 0 and succeeds.
TEST(ConfigLineFormTest, ScansIntegersAsFormattedReadDoes) {
    struct Case {
        const char *text;
        bool ok;
        int value;  // what the target holds afterwards; starts as 172
    };
    const Case cases[] = {
        {"300", true, 300}, {"-1", true, -1},           {"12px", true, 12},
        {"px", false, 172}, {"", false, 172},           {"  8", true, 8},
        {"+9", true, 9},    {"-", false, 172},          {"0x10", true, 0},
        {"1e3", true, 1},   {"2147483648", false, 172}, {"-2147483648", true, INT_MIN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Set anew for each case, so that a number from an earlier row cannot pass for the
        // untouched target of a failed scan.
        int value = 172;
        EXPECT_EQ(ScanDecimalInt(c.text, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

// Alerts are on unless a line with exactly the key "IPCAlerts" has a value that reads as 0. One
// such line is enough, in either order, so a later "IPCAlerts=1" does not switch them on again.
// Words and empty values read as 0, and so does the bare line "IPCAlerts", whose value is its own
// text.
TEST(ConfigLineFormTest, AlertsSwitchFromLines) {
    struct Case {
        const char *name;
        Lines lines;
        bool on;
    };
    const Case cases[] = {
        {"no lines", {}, true},
        {"IPCAlerts=1", {"IPCAlerts=1"}, true},
        {"IPCAlerts=0", {"IPCAlerts=0"}, false},
        {"no equals: whole line is the value", {"IPCAlerts"}, false},
        {"empty value", {"IPCAlerts="}, false},
        {"word value", {"IPCAlerts=off"}, false},
        {"two", {"IPCAlerts=2"}, true},
        {"blank before digit", {"IPCAlerts= 1"}, true},
        {"negative", {"IPCAlerts=-1"}, true},
        {"zero then one", {"IPCAlerts=0", "IPCAlerts=1"}, false},
        {"one then zero", {"IPCAlerts=1", "x=y", "IPCAlerts=0"}, false},
        {"blank in key", {"IPCAlerts =0"}, true},
        {"other case", {"ipcalerts=0"}, true},
        {"huge number is not zero", {"IPCAlerts=4294967296"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AlertsEnabledFromLines(c.lines), c.on);
    }
}

// Keys must match exactly, letter case and blanks included, and values are stored without any
// check, so "abc" is accepted as a port. Here the last of several equal keys wins, while for the
// alerts switch a single zero decides.
TEST(ConfigLineFormTest, ConsoleSettingsFromLines) {
    struct Case {
        const char *name;
        Lines lines;
        ConsoleSettings expected;
    };
    // The fields stand in the order console port, protocol, HTTPS port. Rows that expect this same
    // object show that a line was ignored, not that it reset something.
    const ConsoleSettings start{"6060", "http", "6061"};
    const Case cases[] = {
        {"all three",
         {"webconsoleport=8080", "browserprotocol=https", "HTTPSPort=8443"},
         {"8080", "https", "8443"}},
        {"blank before equals", {"webconsoleport = 8080"}, start},
        {"other case", {"WebConsolePort=8080", "httpsport=1", "BrowserProtocol=x"}, start},
        {"taken as written", {"browserprotocol=HTTPS", "webconsoleport=abc"}, {"abc", "HTTPS", "6061"}},
        {"last of duplicates wins", {"HTTPSPort=1", "HTTPSPort=2"}, {"6060", "http", "2"}},
        {"value keeps equals", {"webconsoleport=80=81"}, {"80=81", "http", "6061"}},
        {"empty value", {"webconsoleport="}, {"", "http", "6061"}},
        {"line without equals", {"webconsoleport"}, {"webconsoleport", "http", "6061"}},
        {"unknown keys", {"IPCAlerts=0", "", "#webconsoleport=1"}, start},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lines are applied in place, one after another, so each case needs its own copy;
        // otherwise the settings of one row would leak into the next.
        ConsoleSettings settings = start;
        for (const std::string &line : c.lines) ApplyConsoleSettingLine(line, settings);
        EXPECT_EQ(settings.consolePort, c.expected.consolePort);
        EXPECT_EQ(settings.consoleProtocol, c.expected.consoleProtocol);
        EXPECT_EQ(settings.httpsPort, c.expected.httpsPort);
    }
}

// A line is dropped when its key is exactly "IPCAlerts", which includes the bare word and the
// empty value. The others keep their order and text, and one new switch line follows them.
// Dropping the old lines matters: an "IPCAlerts=0" left in place would keep alerts off in spite of
// the new "IPCAlerts=1".
TEST(ConfigLineFormTest, RewriteKeepsOtherLinesAndEndsWithOneSwitchLine) {
    struct Case {
        const char *name;
        Lines lines;
        bool on;
        // The whole expected content, line ends included: lines come in without their ends and
        // each goes out with CR LF.
        std::string bytes;
    };
    const Case cases[] = {
        {"no lines, on", {}, true, "IPCAlerts=1\r\n"},
        {"no lines, off", {}, false, "IPCAlerts=0\r\n"},
        {"first line moves to the end",
         {"IPCAlerts=1", "webconsoleport=6060", "", "#note", "HTTPSPort=6061"},
         false,
         "webconsoleport=6060\r\n\r\n#note\r\nHTTPSPort=6061\r\nIPCAlerts=0\r\n"},
        {"every switch line dropped",
         {"IPCAlerts=0", "a=1", "IPCAlerts", "IPCAlerts=", "b=2"},
         true,
         "a=1\r\nb=2\r\nIPCAlerts=1\r\n"},
        {"look-alike keys kept",
         {"IPCAlerts =0", "ipcalerts=0", "IPCAlerts2=0"},
         true,
         "IPCAlerts =0\r\nipcalerts=0\r\nIPCAlerts2=0\r\nIPCAlerts=1\r\n"},
        {"lines kept byte for byte", {" x = y ", "a\rb"}, true, " x = y \r\na\rb\r\nIPCAlerts=1\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildAlertsRewrite(c.lines, c.on), c.bytes);
    }
}

// Reading the rewrite back gives the kept lines and the switch.
TEST(ConfigLineFormTest, RewriteReadsBackAsWritten) {
    // The old switch line stands before "x=y" on purpose, so the result shows both that it was
    // replaced and that the new one moved to the end.
    const Lines lines{"webconsoleport=6060", "", "IPCAlerts=1", "x=y"};
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        const Lines back = SplitTextModeLines(BuildAlertsRewrite(lines, on));
        EXPECT_EQ(back, (Lines{"webconsoleport=6060", "", "x=y", on ? "IPCAlerts=1" : "IPCAlerts=0"}));
        EXPECT_EQ(AlertsEnabledFromLines(back), on);
    }
}

// Minor versions must match exactly where they are told apart: 4.10 is "Windows98", but 4.3 on the
// same platform has no name. Platform 0 is "Win32" in both rows, whatever the version. Without a
// match the function returns false and leaves the name alone.
TEST(ConfigPlatformRulesTest, NamesWindowsVersions) {
    struct Case {
        unsigned long platformId, major, minor;
        const char *name;  // nullptr: no name, the old one stays
    };
    const Case cases[] = {
        {0, 3, 10, "Win32"},     {0, 0, 0, "Win32"},       {1, 4, 0, "Windows95"}, {1, 4, 10, "Windows98"},
        {1, 4, 90, "WindowsME"}, {1, 4, 3, nullptr},       {1, 5, 0, nullptr},     {2, 3, 51, "WindowsNT"},
        {2, 4, 0, "WindowsNT"},  {2, 5, 0, "Windows2000"}, {2, 5, 1, "WindowsXP"}, {2, 5, 2, nullptr},
        {2, 6, 1, nullptr},      {2, 10, 0, nullptr},      {3, 4, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.platformId << " " << c.major << "." << c.minor);
        // Filled beforehand so that a failed lookup which clears or changes the name is noticed.
        std::string name = "old";
        EXPECT_EQ(PlatformNameFor(c.platformId, c.major, c.minor, name), c.name != nullptr);
        EXPECT_EQ(name, c.name ? c.name : "old");
    }
}

// The name is compared whole, with letter case and trailing blanks. "Win32" belongs to the family
// too, and the empty name does not.
TEST(ConfigPlatformRulesTest, WindowsNinetyFiveFamily) {
    struct Case {
        const char *name;
        bool family;
    };
    const Case cases[] = {
        {"Windows95", true},  {"Windows98", true},    {"WindowsME", true},  {"Win32", true},
        {"WindowsNT", false}, {"Windows2000", false}, {"WindowsXP", false}, {"", false},
        {"windows95", false}, {"Windows95 ", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsWindows9xFamilyName(c.name), c.family);
    }
}

// Without a backslash both functions return the whole text, so cutting the folder again and again
// from "C:\tray.exe" stops at "C:" and does not become empty. A trailing backslash gives an empty
// last part.
TEST(ConfigPlatformRulesTest, CutsProgramPath) {
    struct Case {
        const char *path;
        const char *after;
        const char *before;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Brimvault\\bin\\tray.exe", "tray.exe", "C:\\Program Files\\Brimvault\\bin"},
        {"C:\\Program Files\\Brimvault\\bin", "bin", "C:\\Program Files\\Brimvault"},
        {"C:\\tray.exe", "tray.exe", "C:"},
        {"C:", "C:", "C:"},
        {"", "", ""},
        {"\\\\server\\share\\bin\\tray.exe", "tray.exe", "\\\\server\\share\\bin"},
        {"C:\\dir\\", "", "C:\\dir"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TextAfterLastBackslash(c.path), c.after);
        EXPECT_EQ(TextBeforeLastBackslash(c.path), c.before);
    }
}

// The rule for every registered command, those the plain drive-letter cut
// cannot handle included.
TEST(ConfigPlatformRulesTest, BrowserPathFromRegisteredCommand) {
    struct Case {
        const char *command;
        // In lower case whatever the case of the command; empty when no program path can be made
        // out.
        const char *path;
    };
    // An ".exe" counts only where a name ends, before a quote, white space or the end of the text.
    // In "c:\a.exe.d\b.exe" the first one is followed by a dot and is passed over. Without such an
    // ending only closed quotes can mark the program, so "C:\Browser\browse.com %1" gives nothing
    // while its quoted form gives the path.
    const Case cases[] = {
        // Drive letter to the end of the program's ".exe".
        {"\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome",
         "c:\\program files\\internet explorer\\iexplore.exe"},
        {"\"C:\\PROGRAM FILES\\BROWSER\\B.EXE\" %1", "c:\\program files\\browser\\b.exe"},
        {"C:\\Program Files\\Browser\\b.exe -url %1", "c:\\program files\\browser\\b.exe"},
        {"c:\\b.exe", "c:\\b.exe"},
        {"\"c:\\tools\\x.exec\\browser.exe\" %1", "c:\\tools\\x.exec\\browser.exe"},
        {"\"c:\\a.exe.d\\b.exe\"", "c:\\a.exe.d\\b.exe"},
        {"\"c:\\x\\b.exe\"\t%1", "c:\\x\\b.exe"},
        // No drive letter: the quoted program, else the text up to ".exe".
        {"\"\\\\server\\apps\\browser.exe\" -url \"%1\"", "\\\\server\\apps\\browser.exe"},
        {"  \"\\\\server\\apps\\Browser.com\" %1", "\\\\server\\apps\\browser.com"},
        {"\\\\server\\apps\\browser.exe %1", "\\\\server\\apps\\browser.exe"},
        {"rundll32.exe url.dll,FileProtocolHandler \"%1\"", "rundll32.exe"},
        {"\"%ProgramFiles%\\B\\b.exe\" \"%1\"", "%programfiles%\\b\\b.exe"},
        // The ".exe" before the drive letter belongs to another program.
        {"\"\\\\srv\\b.exe\" --profile c:\\p.exe", "\\\\srv\\b.exe"},
        // No ".exe" that ends a name.
        {"\"C:\\Browser\\browse.com\" %1", "c:\\browser\\browse.com"},
        {"C:\\Browser\\browse.com %1", ""},
        {"c:\\tools\\x.exec", ""},
        {"\"unclosed c:\\b", ""},
        {"winebrowser", ""},
        {"\"\"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(BrowserPathFromCommand(c.command), c.path);
    }
}

}  // namespace
