// The web console, help and browser rules, and the order of the web console
// command, without a tray, an engine or a browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/BrowserRules.h"
#include "console/WebConsoleLauncher.h"
#include "tests/unit/command_line_support.h"

namespace {

TEST(ConsoleRulesTest, EngineQuestionHasItsLineFeedAndCarriageReturn) {
    EXPECT_EQ(EngineNotRunningQuestion("Acme Backup"),
              "Acme Backup is currently not running.\n\rDo you want to start Acme Backup now?");
}

TEST(ConsoleRulesTest, AddressTakesTheLowerCaseHostAndThePortOfItsProtocol) {
    struct Case {
        const char *protocol;
        const char *host;
        const char *expected;
    } cases[] = {
        {"http", "buildhost", "http://buildhost:6060"},
        {"http", "BUILD-Host.Example.COM", "http://build-host.example.com:6060"},
        {"https", "Host7", "https://host7:6061"},
        {"HTTPS", "host", "HTTPS://host:6061"},  // the same rule as the protocol's check
        {"Https", "host", "Https://host:6061"},
        {"https ", "host", "https ://host:6060"},
        {"shttp", "host", "shttp://host:6060"},
        {"ftp", "host", "ftp://host:6060"},
        {"http", "", "http://:6060"},  // no host name: nothing between "://" and ":"
        {"", "host", "://host:6060"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " " + c.host);
        EXPECT_EQ(WebConsoleAddress(c.protocol, c.host, "6060", "6061"), c.expected);
    }
}

TEST(ConsoleRulesTest, LocalHelpIndexLiesUnderTheHome) {
    EXPECT_EQ(LocalHelpIndex("C:\\Program Files\\Brimvault"),
              "C:\\Program Files\\Brimvault\\htmlgui\\help\\index.html");
}

// Whatever the target holds, the browser gets it as its one argument, and the
// program that runs is the browser's, even under "C:\Program Files".
TEST(ConsoleRulesTest, BrowserGetsTheTargetAsOneArgument) {
    const std::string browser = "c:\\program files\\internet explorer\\iexplore.exe";
    struct Case {
        const char *target;
        bool ownFile;
    } cases[] = {
        {"http://host:6060", false},
        {"https://help.example/a b", false},
        {"https://x/\" --new-window \"c:\\evil", false},
        {"https://x/\\\" -k", false},
        {"https://x/ends\\", false},
        {"https://x/ends\\\\", false},
        {"HTTP://x/a\tb", false},
        {"C:\\Program Files\\Brimvault\\htmlgui\\help\\index.html", true},
        {"\\\\server\\share\\Brimvault\\htmlgui\\help\\index.html", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        const BrowserLaunch launch = PlanBrowserLaunch(browser, c.target, c.ownFile);
        EXPECT_EQ(launch.route, BrowserRoute::CommandLine);
        EXPECT_EQ(launch.text.rfind("\"" + browser + "\" \"", 0), 0u) << launch.text;
        EXPECT_EQ(SplitAsTheRunTimeDoes(launch.text), (std::vector<std::string>{browser, c.target}))
            << launch.text;
        EXPECT_EQ(launch.refusal, "");
    }
    EXPECT_EQ(PlanBrowserLaunch(browser, "http://host:6060", false).text,
              "\"" + browser + "\" \"http://host:6060\"");
}

// A quoted argument that begins with a dash is still a switch to the
// browser's own parser, and a protocol the shell knows may run a program:
// neither route opens anything but a web address or our own file, and the
// user is told why. The configuration's values come here: the branding
// file's help address, and the console address, which begins with the
// console file's protocol.
TEST(ConsoleRulesTest, NeitherRouteOpensAnythingButAWebAddressOrOurOwnFile) {
    const std::string browser = "c:\\program files\\internet explorer\\iexplore.exe";
    const std::string rule = " Only http and https addresses are opened.";
    struct Case {
        const char *target;
        std::string refusal;
    } cases[] = {
        {"-nohome", "The address \"-nohome\" was not opened: it names no protocol." + rule},
        {"--user-data-dir=C:\\x",
         "The address \"--user-data-dir=C:\\x\" was not opened: \"--user-data-dir=C\" is not the name of a "
         "protocol." +
             rule},
        {"--renderer-cmd-prefix=calc://host:6060",
         "The address \"--renderer-cmd-prefix=calc://host:6060\" was not opened: "
         "\"--renderer-cmd-prefix=calc\" is not the name of a protocol." +
             rule},
        {"-k http://host:6060",
         "The address \"-k http://host:6060\" was not opened: \"-k http\" is not the name of a protocol." +
             rule},
        {"1http://host",
         "The address \"1http://host\" was not opened: \"1http\" is not the name of a protocol." + rule},
        {"ftp://host:6060",
         "The address \"ftp://host:6060\" was not opened: its protocol, \"ftp\", is neither http nor https."},
        {"file:///C:/Windows/system32/calc.exe",
         "The address \"file:///C:/Windows/system32/calc.exe\" was not opened: its protocol, \"file\", is "
         "neither http nor https."},
        {"C:\\Windows\\system32\\calc.exe",
         "The address \"C:\\Windows\\system32\\calc.exe\" was not opened: its protocol, \"C\", is neither "
         "http nor https."},
        {"\\\\server\\share\\setup.exe",
         "The address \"\\\\server\\share\\setup.exe\" was not opened: it names no protocol." + rule},
        {"http:/host",
         "The address \"http:/host\" was not opened: it is not a complete http or https address."},
        {"", "The address \"\" was not opened: it names no protocol." + rule},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        for (const std::string &known : {browser, std::string()}) {
            SCOPED_TRACE(known.empty() ? "no browser: the shell" : "the browser's command line");
            const BrowserLaunch launch = PlanBrowserLaunch(known, c.target, false);
            EXPECT_EQ(launch.route, BrowserRoute::Nothing);
            EXPECT_EQ(launch.text, "");
            EXPECT_EQ(launch.refusal, c.refusal);
        }
    }
}

TEST(ConsoleRulesTest, SchemeNamesAreALetterThenLettersDigitsPlusMinusAndDot) {
    for (const char *name : {"http", "HTTPS", "a", "svn+ssh", "x-y.z9"})
        EXPECT_TRUE(IsSchemeName(name)) << name;
    for (const char *name : {"", "-nohome", "9p", "+x", ".x", "a b", "a=b", "a/b", "a:b", "caf\xe9"})
        EXPECT_FALSE(IsSchemeName(name)) << name;
}

TEST(ConsoleRulesTest, WithoutABrowserOnlyWebAddressesAndOurOwnFilesGoToTheShell) {
    struct Case {
        const char *target;
        bool ownFile;
        BrowserRoute route;
        const char *text;
    } cases[] = {
        {"http://host:6060", false, BrowserRoute::Shell, "http://host:6060"},
        {"HTTPS://host:6060", false, BrowserRoute::Shell, "HTTPS://host:6060"},
        {"https://help.example/a b\"c", false, BrowserRoute::Shell, "https://help.example/a%20b%22c"},
        {"C:\\Program Files\\B\\htmlgui\\help\\index.html", true, BrowserRoute::Shell,
         "C:\\Program Files\\B\\htmlgui\\help\\index.html"},
        // The shell would run these.
        {"C:\\Windows\\system32\\calc.exe", false, BrowserRoute::Nothing, ""},
        {"file:///C:/Windows/system32/calc.exe", false, BrowserRoute::Nothing, ""},
        {"\\\\server\\share\\setup.exe", false, BrowserRoute::Nothing, ""},
        {"www.example.com/help", false, BrowserRoute::Nothing, ""},
        {"http:/host", false, BrowserRoute::Nothing, ""},
        {"", false, BrowserRoute::Nothing, ""},
        {"FTP://host:6060", false, BrowserRoute::Nothing, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        const BrowserLaunch launch = PlanBrowserLaunch("", c.target, c.ownFile);
        EXPECT_EQ(launch.route, c.route);
        EXPECT_EQ(launch.text, c.text);
        EXPECT_EQ(launch.refusal.empty(), c.route != BrowserRoute::Nothing) << launch.refusal;
    }
}

// The shell's handler may put the address on a command line, quoted or not:
// whatever it holds must stay one argument there.
TEST(ConsoleRulesTest, ShellAddressesCannotBreakAHandlersCommandLine) {
    struct Case {
        const char *address;
        const char *escaped;
    } cases[] = {
        {"http://h:1/p?q=1&r=a+b#frag;x=[1]@!$'()*,~%20", "http://h:1/p?q=1&r=a+b#frag;x=[1]@!$'()*,~%20"},
        {"http://h/a b", "http://h/a%20b"},
        {"http://h/\"", "http://h/%22"},
        {"http://h/ends\\", "http://h/ends%5C"},
        {"http://h/<>^`{|}", "http://h/%3C%3E%5E%60%7B%7C%7D"},
        {"http://h/\t\r\n\x7f", "http://h/%09%0D%0A%7F"},
        {"http://h/\xe9t\xe9", "http://h/\xe9t\xe9"},  // the code page's letters stay
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        const std::string escaped = EscapeForShell(c.address);
        EXPECT_EQ(escaped, c.escaped);
        for (const std::string &handler : {"\"C:\\B\\browser.exe\" \"" + escaped + "\"",
                                           "\"C:\\B\\browser.exe\" " + escaped + " --flag"}) {
            const std::vector<std::string> args = SplitAsTheRunTimeDoes(handler);
            ASSERT_GE(args.size(), 2u) << handler;
            EXPECT_EQ(args[1], escaped) << handler;
        }
    }
}

// Records what the launcher asks of its host, in order.
class FakeConsoleHost : public WebConsoleHost {
public:
    bool running = false;
    StartAnswer answer = StartAnswer::No;
    ConsoleSettings settings{"http", "6060", "6061"};
    std::string hostName = "BuildHost";
    // What the settings say once the question was answered, when the user
    // changed them meanwhile.
    bool changedDuringQuestion = false;
    ConsoleSettings afterQuestion;
    std::vector<std::string> calls;

    bool IsEngineRunning() override {
        calls.push_back("running?");
        return running;
    }
    StartAnswer AskToStartEngine(const std::string &question) override {
        calls.push_back("ask " + question);
        if (changedDuringQuestion) settings = afterQuestion;
        return answer;
    }
    void StartEngine() override { calls.push_back("start"); }
    void Wait(unsigned milliseconds) override { calls.push_back("wait " + std::to_string(milliseconds)); }
    ConsoleSettings ReadConsoleSettings() override {
        calls.push_back("read settings");
        return settings;
    }
    std::string HostName() override {
        calls.push_back("host name");
        return hostName;
    }
    void OpenAddress(const std::string &address) override { calls.push_back("open " + address); }
    void TellNotOpened(const std::string &why) override { calls.push_back("tell " + why); }
};

TEST(WebConsoleLauncherTest, AsksOnlyForAStoppedEngineAndReadsTheSettingsAfterTheStart) {
    const std::string ask = "ask Acme is currently not running.\n\rDo you want to start Acme now?";
    struct Case {
        const char *name;
        bool running;
        StartAnswer answer;
        std::vector<std::string> calls;
    } cases[] = {
        {"running: no question",
         true,
         StartAnswer::Cancel,
         {"host name", "read settings", "running?", "open http://buildhost:6060"}},
        {"Yes: start, then the pause, then fresh settings",
         false,
         StartAnswer::Yes,
         {"host name", "read settings", "running?", ask, "start", "wait 2000", "read settings",
          "open http://buildhost:6060"}},
        {"No: the console anyway, nothing started",
         false,
         StartAnswer::No,
         {"host name", "read settings", "running?", ask, "read settings", "open http://buildhost:6060"}},
        {"Cancel: nothing more", false, StartAnswer::Cancel, {"host name", "read settings", "running?", ask}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsoleHost host;
        host.running = c.running;
        host.answer = c.answer;
        RunWebConsoleLauncher(host, "Acme");
        EXPECT_EQ(host.calls, c.calls);
    }
}

TEST(WebConsoleLauncherTest, AddressComesFromTheSettingsReadAtThisUse) {
    struct Case {
        ConsoleSettings settings;
        const char *opened;
    } cases[] = {
        {{"https", "6161", "7443"}, "open https://buildhost:7443"},
        {{"HTTPS", "6161", "7443"}, "open HTTPS://buildhost:7443"},
        {{"http", "6161", "7443"}, "open http://buildhost:6161"},
    };
    FakeConsoleHost host;
    host.running = true;
    for (const Case &c : cases) {
        host.settings = c.settings;
        RunWebConsoleLauncher(host, "Acme");
        EXPECT_EQ(host.calls.back(), c.opened);
    }
    // Settings changed while the question waited are the ones used.
    host.running = false;
    host.answer = StartAnswer::No;
    host.changedDuringQuestion = true;
    host.afterQuestion = {"HTTPS", "6262", "8443"};
    RunWebConsoleLauncher(host, "Acme");
    EXPECT_EQ(host.calls.back(), "open HTTPS://buildhost:8443");
}

// The console file's protocol: only http and https, in any letter case, make
// an address that is opened. Any other value opens nothing and the user is
// told why: one that names no protocol may make a switch of the browser's
// own, and one that holds an address of its own a web address of another site.
// The check comes first: a stopped engine is not offered for a console that
// would not open.
TEST(WebConsoleLauncherTest, OnlyAnHttpOrHttpsProtocolOpensTheConsole) {
    const std::string rule = " Only http and https addresses are opened.";
    struct Case {
        const char *protocol;
        std::string last;  // the launcher's last call
    } cases[] = {
        {"http", "open http://buildhost:6060"},
        {"HtTpS", "open HtTpS://buildhost:6061"},
        {"--renderer-cmd-prefix=calc",
         "tell The address \"--renderer-cmd-prefix=calc://buildhost:6060\" was not opened: "
         "\"--renderer-cmd-prefix=calc\" is not the name of a protocol." +
             rule},
        {"https://elsewhere.example/#",
         "tell The address \"https://elsewhere.example/#://buildhost:6060\" was not opened: "
         "\"https://elsewhere.example/#\" is not the name of a protocol." +
             rule},
        {"http ",
         "tell The address \"http ://buildhost:6060\" was not opened: \"http \" is not the name of a "
         "protocol." +
             rule},
        {"", "tell The address \"://buildhost:6060\" was not opened: it names no protocol." + rule},
        {"ftp",
         "tell The address \"ftp://buildhost:6060\" was not opened: its protocol, \"ftp\", is neither "
         "http nor https."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.protocol);
        const bool opens = c.last.compare(0, 5, "open ") == 0;
        for (bool running : {true, false}) {
            SCOPED_TRACE(running ? "engine running" : "engine stopped");
            FakeConsoleHost host;
            host.running = running;
            host.answer = StartAnswer::Yes;
            host.settings.protocol = c.protocol;
            RunWebConsoleLauncher(host, "Acme");
            std::vector<std::string> calls = {"host name", "read settings"};
            if (opens) {
                calls.push_back("running?");
                if (!running) {
                    calls.insert(calls.end(),
                                 {"ask Acme is currently not running.\n\rDo you want to start Acme now?",
                                  "start", "wait 2000", "read settings"});
                }
            }
            calls.push_back(c.last);
            EXPECT_EQ(host.calls, calls);
        }
    }
    // Changed to one that opens nothing while the question waited: checked
    // again, nothing opened.
    FakeConsoleHost host;
    host.answer = StartAnswer::No;
    host.changedDuringQuestion = true;
    host.afterQuestion = {"ftp", "6060", "6061"};
    RunWebConsoleLauncher(host, "Acme");
    EXPECT_EQ(host.calls.back(),
              "tell The address \"ftp://buildhost:6060\" was not opened: its protocol, \"ftp\", is neither "
              "http nor https.");
}

}  // namespace
