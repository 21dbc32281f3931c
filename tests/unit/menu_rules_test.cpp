// The tray menu's labels and states for every state of the system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/unit/TestWindows.h"
#include "tray/MenuCommand.h"
#include "tray/MenuRules.h"

namespace {

// Feeds made-up facts about the system to the tray menu's rules and compares the commands, labels
// and enabled states that come out. Most tests call the rules directly. The last sends WM_COMMAND
// to a real frame whose update hook applies the same rules, which shows that a command is judged
// by the facts at its arrival, not by those at the time the menu was drawn. Facts leaves the
// number of unseen messages alone; the test that needs one sets it.
MenuFacts Facts(const char *product, bool engine, bool console, bool alerts) {
    MenuFacts facts;
    facts.productName = product;
    facts.engineRunning = engine;
    facts.webConsoleInstalled = console;
    facts.alertsEnabled = alerts;
    return facts;
}

// The part of an entry that the tests compare. A separator appears as command 0 with an empty
// label, not enabled.
struct Shown {
    unsigned command;
    std::string label;
    bool enabled;
    bool operator==(const Shown &o) const {
        return command == o.command && label == o.label && enabled == o.enabled;
    }
};

// Keeps the order of the entries, so a comparison also catches an entry or a separator in the
// wrong place.
std::vector<Shown> Menu(const MenuFacts &facts) {
    std::vector<Shown> shown;
    for (const MenuEntryState &entry : TrayMenuEntries(facts))
        shown.push_back({entry.command, entry.label, entry.enabled});
    return shown;
}

// GoogleTest finds this through the namespace of Shown and uses it in failure messages; without it
// a mismatch would print as raw bytes.
void PrintTo(const Shown &s, std::ostream *os) { *os << s.command << " '" << s.label << "' " << s.enabled; }

// The two cases set each flag to opposite values. The alerts entry names what a click would do, so
// it reads "Disable Messages" while alerts are on. In the second case its label still follows the
// alerts, though the missing console has disabled it.
TEST(MenuRulesTest, EntriesForEachStateOfTheSystem) {
    struct Case {
        const char *what;
        MenuFacts facts;
        std::vector<Shown> menu;
    } cases[] = {
        {"engine down, console installed, alerts on",
         Facts("Brimvault", false, true, true),
         {{ID_APP_ABOUT, "About Brimvault", true},
          {ID_HELP_PAGES, "Brimvault Help", true},
          {0, "", false},
          {ID_WEB_CONSOLE, "Brimvault WebConsole", true},
          {ID_START_ENGINE, "Start Brimvault", true},
          {ID_STOP_ENGINE, "Stop Brimvault", false},
          {0, "", false},
          {ID_TOGGLE_ALERTS, "Disable Messages", true},
          {ID_RESTART_WEBSERVER, "Restart Brimvault WebServer", true},
          {ID_RECENT_MESSAGES, "Recent Messages", true}}},
        {"branded, engine up, console missing, alerts off",
         Facts("Acme Backup", true, false, false),
         {{ID_APP_ABOUT, "About Acme Backup", true},
          {ID_HELP_PAGES, "Acme Backup Help", true},
          {0, "", false},
          {ID_WEB_CONSOLE, "Acme Backup WebConsole", false},
          {ID_START_ENGINE, "Start Acme Backup", false},
          {ID_STOP_ENGINE, "Stop Acme Backup", true},
          {0, "", false},
          {ID_TOGGLE_ALERTS, "Enable Messages", false},
          {ID_RESTART_WEBSERVER, "Restart Acme Backup WebServer", false},
          {ID_RECENT_MESSAGES, "Recent Messages", true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Menu(c.facts), c.menu);
    }
}

// With nothing unseen the label has no count at all, rather than "(0 new)".
TEST(MenuRulesTest, HistoryEntryTellsHowManyMessagesAreNew) {
    struct Case {
        size_t unseen;
        const char *label;
    } cases[] = {{0, "Recent Messages"}, {1, "Recent Messages (1 new)"}, {500, "Recent Messages (500 new)"}};
    for (const Case &c : cases) {
        // Whatever else the system's state, the entry stays enabled.
        MenuFacts facts = Facts("Acme", true, false, false);
        facts.unseenMessages = c.unseen;
        MenuEntryState entry;
        ASSERT_TRUE(DecideMenuEntry(ID_RECENT_MESSAGES, facts, entry));
        EXPECT_EQ(entry.label, c.label);
        EXPECT_TRUE(entry.enabled);
    }
}

TEST(MenuRulesTest, ExactlyOneOfStartAndStopAndAboutHelpAlwaysEnabled) {
    // Counts through all eight combinations: bit 0 is the engine, bit 1 the console, bit 2 the
    // alerts. For example, 5 means engine up, console missing and alerts on, so Stop is enabled,
    // Start is not, and the three console entries are disabled.
    for (int bits = 0; bits < 8; ++bits) {
        MenuFacts facts = Facts("Acme", bits & 1, bits & 2, bits & 4);
        SCOPED_TRACE(bits);
        MenuEntryState start, stop, about, help;
        ASSERT_TRUE(DecideMenuEntry(ID_START_ENGINE, facts, start));
        ASSERT_TRUE(DecideMenuEntry(ID_STOP_ENGINE, facts, stop));
        ASSERT_TRUE(DecideMenuEntry(ID_APP_ABOUT, facts, about));
        ASSERT_TRUE(DecideMenuEntry(ID_HELP_PAGES, facts, help));
        // Two booleans that differ mean exactly one is true, so neither both nor none can be
        // offered.
        EXPECT_NE(start.enabled, stop.enabled);
        EXPECT_TRUE(about.enabled);
        EXPECT_TRUE(help.enabled);
        // The three console entries follow the console alone.
        for (unsigned command : {ID_WEB_CONSOLE, ID_TOGGLE_ALERTS, ID_RESTART_WEBSERVER}) {
            MenuEntryState entry;
            ASSERT_TRUE(DecideMenuEntry(command, facts, entry));
            EXPECT_EQ(entry.enabled, facts.webConsoleInstalled) << command;
        }
    }
}

// A frame whose every entry is ruled as the tray's main frame rules it, over
// facts the test sets; it records the commands that ran.
class RuledFrame : public win::FrameWnd {
public:
    // Answers for whatever command is asked about, reading the facts at that moment. An id without
    // a rule must still be let through, as the case with 12345 checks.
    bool UpdateCommand(UINT, win::CmdUI &state) override {
        UpdateTrayMenuCommand(state, facts);
        return true;
    }
    // Records the id in place of acting on it, so no engine or web server is touched.
    bool ExecuteCommand(UINT id) override {
        executed.push_back(id);
        return true;
    }
    MenuFacts facts;
    std::vector<UINT> executed;
};

TEST(MenuRulesTest, CommandIsDroppedWhenItsRuleFailsByTheTimeItArrives) {
    testwin::TestApp app;
    RuledFrame frame;
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr));
    struct Case {
        const char *what;
        unsigned command;
        MenuFacts atArrival;
        bool allowed;
    } cases[] = {
        {"start after the engine came up", ID_START_ENGINE, Facts("Acme", true, true, true), false},
        {"start with the engine still down", ID_START_ENGINE, Facts("Acme", false, true, true), true},
        {"stop after the engine went", ID_STOP_ENGINE, Facts("Acme", false, true, true), false},
        {"double click with a folder missing", ID_WEB_CONSOLE, Facts("Acme", true, false, true), false},
        {"about with nothing installed", ID_APP_ABOUT, Facts("Acme", false, false, false), true},
        {"help with nothing installed", ID_HELP_PAGES, Facts("Acme", false, false, false), true},
        {"a command the menu does not hold", 12345, Facts("Acme", false, false, false), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The facts are in place before the command is sent, since the frame consults them while
        // handling it.
        frame.facts = c.atArrival;
        frame.executed.clear();
        // As a menu entry chosen while the state was different, or a double click.
        frame.Send(WM_COMMAND, c.command, 0);
        // Comparing the whole vector also catches a command that ran twice.
        EXPECT_EQ(frame.executed, c.allowed ? std::vector<UINT>{c.command} : std::vector<UINT>{});
    }
    MenuEntryState none;
    // 0 is the separators' command and has no rule. False says that no entry was decided, so
    // callers check the result before they read the entry.
    EXPECT_FALSE(DecideMenuEntry(0, Facts("Acme", false, true, true), none));
}

}  // namespace
