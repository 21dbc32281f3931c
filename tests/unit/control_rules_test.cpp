// The pure rules of the control side: process names, command lines and their
// quoting, the launch results and the service failure advice.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/EngineLaunch.h"
#include "control/ProcessNames.h"
#include "control/ServiceErrors.h"
#include "tests/unit/command_line_support.h"

namespace {

// The entry is compared as a whole, except on 9x, where only the part after the last backslash
// counts. So "C:\bin\" leaves an empty name and does not match, while "\Brimvault.exe" leaves the
// full name and does.
TEST(ProcessNamesTest, MatchingIgnoresLetterCaseOnly) {
    struct Case {
        const char *entry;
        bool win9x;
        bool matches;
    } cases[] = {
        {"Brimvault.exe", false, true},
        {"BRIMVAULT.EXE", false, true},
        {"brimvault.exe", true, true},
        {"Brimvault.exe ", false, false},  // no trimming
        {" Brimvault.exe", false, false},
        {"Brimvault", false, false},  // no extension handling
        {"Brimvault.exe.exe", false, false},
        {"C:\\Program Files\\Brimvault\\bin\\BRIMVAULT.EXE", true, true},    // 9x reports paths
        {"C:\\Program Files\\Brimvault\\bin\\Brimvault.exe", false, false},  // NT: taken as it is
        {"C:\\bin\\", true, false},
        {"\\Brimvault.exe", true, true},
        {"D:\\other\\Brimvault.exe2", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.win9x ? " (9x)" : " (NT)"));
        EXPECT_EQ(ProcessNameMatches(c.entry, "Brimvault.exe", c.win9x), c.matches);
    }
}

TEST(ProcessNamesTest, CountsStopAtTheLimitAndNeedAPositiveCount) {
    // Two entries match, in different letter case and with others between them, so a count must go
    // past entries that don't match.
    const std::vector<std::string> list = {"System", "brimvault.exe", "explorer.exe", "BRIMVAULT.EXE",
                                           "x.exe"};
    struct Case {
        int count;
        bool reached;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {2, true}, {3, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(NamedProcessCountReached(list, "Brimvault.exe", c.count, false), c.reached);
    }
    // The last argument is the limit: 0 means none and finds both entries, 1 stops after the
    // first.
    EXPECT_EQ(CountNamedProcesses(list, "Brimvault.exe", false, 0), 2);
    EXPECT_EQ(CountNamedProcesses(list, "Brimvault.exe", false, 1), 1);
    // A list that ends before the count is reached gives false, and so does an empty one.
    EXPECT_FALSE(NamedProcessCountReached({"brimvault.exe"}, "Brimvault.exe", 2, false));
    EXPECT_FALSE(NamedProcessCountReached({}, "Brimvault.exe", 1, false));
}

// The program path is quoted even without blanks in it, but the server name only when it needs it:
// Brimvault_WebServer stays bare, Acme Web Server gets quotes. The two blanks before -n are part
// of the expected text.
TEST(CommandLineTest, ProgramPathsAreQuotedAndTheSwitchesKeepTheirBlanks) {
    EXPECT_EQ(EngineCommandLine("C:\\Product"), "\"C:\\Product\\bin\\Brimvault.exe\"");
    EXPECT_EQ(EngineCommandLine("C:\\Program Files\\Brimvault"),
              "\"C:\\Program Files\\Brimvault\\bin\\Brimvault.exe\"");
    EXPECT_EQ(WebServerCommandLine("C:\\Product", "Brimvault_WebServer", "start"),
              "\"C:\\Product\\apache\\Apache.exe\"  -n Brimvault_WebServer -k start");
    EXPECT_EQ(WebServerCommandLine("C:\\Product", "Brimvault_WebServer", "stop"),
              "\"C:\\Product\\apache\\Apache.exe\"  -n Brimvault_WebServer -k stop");
    EXPECT_EQ(WebServerCommandLine("C:\\Program Files\\B", "Acme Web Server", "start"),
              "\"C:\\Program Files\\B\\apache\\Apache.exe\"  -n \"Acme Web Server\" -k start");
}

// Whatever the branding names the web server, it arrives as one argument and
// the switches after it stay the tray's.
TEST(CommandLineTest, NoServerNameCanAddOrChangeArguments) {
    // Each name strains a rule of the run time's splitting. A bare quote would close the argument
    // and let "-k stop" through as switches. A backslash before a quote changes what the quote
    // means, so a name ending in one could swallow the closing quote. An empty name must still
    // arrive as an argument, or -k would be taken for the name.
    const char *names[] = {
        "Brimvault_WebServer",
        "Acme Web Server",
        "a\" -k stop",
        "a\\\" -k stop",
        "a\\\\\" -k stop \"",
        "ends with backslash\\",
        "ends\\with\\two\\\\",
        "\"",
        "",
        "tab\there",
        "-k stop",
    };
    for (const char *name : names) {
        SCOPED_TRACE(name);
        std::string line = WebServerCommandLine("C:\\Program Files\\B", name, "start");
        // The name is expected back exactly as given, between -n and -k. Comparing the whole list
        // also catches an argument too many or too few.
        std::vector<std::string> expected = {"C:\\Program Files\\B\\apache\\Apache.exe", "-n", name, "-k",
                                             "start"};
        EXPECT_EQ(SplitAsTheRunTimeDoes(line), expected) << line;
    }
}

// Of the results listed, only 0, 2, 3 and 11 are reported as failures. The rest, small ones such
// as 1 and 31 as well as 4000, give no failure and an empty text.
TEST(LaunchVerdictTest, ResultsTheUserCanActOnAreReported) {
    struct Case {
        unsigned result;
        bool failed;
        const char *text;
    } cases[] = {
        {0, true, "System is out of memory. Try again after some time."},
        {2, true, "File not found. Please check <Home>\\bin\\Brimvault.exe file exists."},
        {3, true, "Acme home path not available. Please check the\nC:\\Acme Home\npath exists."},
        {11, true, "Invalid application file. Please check the <Home>\\bin\\Brimvault.exe file is valid."},
        {1, false, ""},
        {4, false, ""},
        {10, false, ""},
        {12, false, ""},
        {31, false, ""},
        {32, false, ""},
        {33, false, ""},
        {4000, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        // The product name and home path passed here show up only in the text for 3. The texts for
        // 2 and 11 keep <Home> as a literal word.
        LaunchVerdict verdict = JudgeEngineLaunch(c.result, "Acme", "C:\\Acme Home");
        EXPECT_EQ(verdict.failed, c.failed);
        EXPECT_EQ(verdict.errorText, c.text);
    }
    // The reason is appended unchanged after the product's name, so it has to be a sentence of its
    // own.
    EXPECT_EQ(EngineStartFailureText("Acme", "File not found."),
              "Error in starting Acme from Tray. File not found.");
}

// The advice depends on the code alone. Some codes share one, such as 1053 with 1054 and 1068 with
// 1075, and a code without advice gives an empty string, which is not the same as the "Unknown
// error" advice of 6.
TEST(ServiceErrorTextTest, AdviceFollowsTheSystemTextAndItsLineBreak) {
    struct Case {
        std::uint32_t code;
        const char *advice;
    } cases[] = {
        {3,
         "Please check Brimvault.exe file exists in <Home>/bin folder.\n"
         "Or confirm starting the tray application from <Home> folder or from start menu.\n"},
        {5, "Please try starting service with service logon user privilege."},
        {6, "Unknown error. Please try again!"},
        {1053, "Please try after some time or restart system once."},
        {1054, "Please try after some time or restart system once."},
        {1055, "Please try again!"},
        {1056, "Try stop and restart service!"},
        {1058, "Please enable the service Services console and retry! "},
        {1068, "Please try install/repair the dependency service[s] and retry!"},
        {1069, "Please check the service logon user's privileges!"},
        {1072, "Please try to reinstall the service and try again."},
        {1075, "Please try install/repair the dependency service[s] and retry!"},
        {2, ""},
        {1060, ""},
        {1062, ""},
        {0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ServiceErrorAdvice(c.code), c.advice);
        // The system's text keeps its own line break and one more newline follows, even when there
        // is no advice: code 2 gives "System says.\r\n\n".
        EXPECT_EQ(ComposeServiceErrorText(c.code, true, "System says.\r\n"),
                  std::string("System says.\r\n\n") + c.advice);
        // Without a system text the result is the same fixed sentence for each code, and the
        // advice is left out even where the code has one, as 5 does.
        EXPECT_EQ(ComposeServiceErrorText(c.code, false, ""), "Unknown error.");
    }
}

}  // namespace
