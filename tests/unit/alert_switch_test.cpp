// The alert switch's transitions against a host that records what it was
// asked and what the flag was at the moment the setting was saved.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "alerts/AlertSwitch.h"

namespace {

// Plays the user and the settings store for RunAlertSwitch. Each call appends one line to steps,
// so a single vector comparison checks what was called, in which order and with which text. The
// answer and the outcome of a save are fixed when the host is built.
class RecordingSwitchHost : public AlertSwitchHost {
public:
    RecordingSwitchHost(std::atomic<bool> &flag, bool answerYes, bool saves = true)
        : flag_(flag), answerYes_(answerYes), saves_(saves) {}
    bool ConfirmDisable(const std::string &question) override {
        steps.push_back("ask: " + question);
        return answerYes_;
    }
    bool SaveSetting(bool on, std::string &why) override {
        // The flag is read during the call, which ties the save to the flag's change: turning
        // alerts off must record "save 0 with the flag off". A save made before the flag changed
        // would record "on" and fail the comparison.
        steps.push_back(std::string("save ") + (on ? "1" : "0") + " with the flag " + (flag_ ? "on" : "off"));
        if (!saves_) why = "The disk is full.";
        return saves_;
    }
    void TellNotSaved(const std::string &text) override { steps.push_back("tell: " + text); }
    std::vector<std::string> steps;

private:
    // Refers to the same atomic that the test hands to RunAlertSwitch, so it must outlive the
    // host; the tests declare it first.
    std::atomic<bool> &flag_;
    bool answerYes_;
    bool saves_;
};

TEST(AlertSwitchTest, OffAsksFirstOnDoesNot) {
    const std::string ask = "ask: Are you sure you want to Disable Alerts?";
    struct Case {
        const char *what;
        bool enabled;
        // False in the turning-on case too, where the flag still ends up on: that direction does
        // not depend on an answer.
        bool answerYes;
        std::vector<std::string> steps;
        bool enabledAfter;
    } cases[] = {
        {"on, answered Yes", true, true, {ask, "save 0 with the flag off"}, false},
        {"on, answered No or Cancel", true, false, {ask}, true},
        {"off: turned on without a question", false, false, {"save 1 with the flag on"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> enabled{c.enabled};
        RecordingSwitchHost host(enabled, c.answerYes);
        RunAlertSwitch(host, enabled);
        // Comparing the whole list also catches surplus calls: after No there must be no save, and
        // after a good save no message.
        EXPECT_EQ(host.steps, c.steps);
        EXPECT_EQ(enabled.load(), c.enabledAfter);
    }
}

// A change that cannot be saved still holds for the running program, and
// the user is told so, and why; a saved one tells nothing (above).
TEST(AlertSwitchTest, AChangeThatCannotBeSavedIsToldWithItsReason) {
    struct Case {
        const char *what;
        bool enabled;
        std::vector<std::string> steps;
        bool enabledAfter;
    } cases[] = {
        {"turned off",
         true,
         {"ask: Are you sure you want to Disable Alerts?", "save 0 with the flag off",
          "tell: Messages are off, but only until this program ends: the choice could not be saved, so "
          "they come back at the next start.\n\nThe disk is full."},
         false},
        {"turned on",
         false,
         {"save 1 with the flag on",
          "tell: Messages are on again, but only until this program ends: the choice could not be saved, "
          "so the next start goes back to the saved setting.\n\nThe disk is full."},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> enabled{c.enabled};
        // Yes lets the turning-off case get as far as the save, which then fails in both cases.
        RecordingSwitchHost host(enabled, true, false);
        RunAlertSwitch(host, enabled);
        EXPECT_EQ(host.steps, c.steps);
        EXPECT_EQ(enabled.load(), c.enabledAfter);
    }
}

}  // namespace
