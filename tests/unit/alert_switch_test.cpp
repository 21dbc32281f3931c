// The alert switch's transitions against a host that records what it was
// asked and what the flag was at the moment the setting was saved.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "alerts/AlertSwitch.h"

namespace {

class RecordingSwitchHost : public AlertSwitchHost {
public:
    RecordingSwitchHost(std::atomic<bool> &flag, bool answerYes) : flag_(flag), answerYes_(answerYes) {}
    bool ConfirmDisable(const std::string &question) override {
        steps.push_back("ask: " + question);
        return answerYes_;
    }
    void SaveSetting(bool on) override {
        steps.push_back(std::string("save ") + (on ? "1" : "0") + " with the flag " + (flag_ ? "on" : "off"));
    }
    std::vector<std::string> steps;

private:
    std::atomic<bool> &flag_;
    bool answerYes_;
};

TEST(AlertSwitchTest, OffAsksFirstOnDoesNot) {
    const std::string ask = "ask: Are you sure you want to Disable Alerts?";
    struct Case {
        const char *what;
        bool enabled;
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
        EXPECT_EQ(host.steps, c.steps);
        EXPECT_EQ(enabled.load(), c.enabledAfter);
    }
}

}  // namespace
