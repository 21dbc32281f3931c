// The watchdog's decisions, at full speed: the plan of a pass for every sight,
// and a pass run against a scripted host.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "control/Watchdog.h"

namespace {

using A = WatchdogAction;
using Plan = std::vector<WatchdogAction>;

// The defaults describe a pass that has neither asked nor looked a second time. Most parameters
// are plain bools, so two swapped arguments still compile; check the order against the assignments
// below when adding a case.
WatchdogSight Sight(bool armed, bool seen, bool first, bool webServer = true,
                    WatchdogAnswer answer = WatchdogAnswer::NotAsked, SecondLook second = SecondLook::NotYet,
                    bool armedAfterWait = false, bool held = false, bool heldAfterWait = false) {
    WatchdogSight sight;
    sight.armed = armed;
    sight.engineSeen = seen;
    sight.firstPass = first;
    sight.webServerRunning = webServer;
    sight.answer = answer;
    sight.secondLook = second;
    sight.armedAfterWait = armedAfterWait;
    sight.heldByStop = held;
    sight.heldAfterWait = heldAfterWait;
    return sight;
}

// A plan runs only as far as the sight allows. With the answer still NotAsked it ends at Prompt,
// and with the second look NotYet it ends at LookAgain, both without EndPass. Once the result is
// filled in, the plan has the same beginning and goes on from there, so a change to the first
// steps must be made in both forms.
TEST(WatchdogPlanTest, EverySightHasItsPass) {
    // Shared by the answers Yes and TimedOut: silence counts as consent.
    const Plan restart = {A::TipNotRunning, A::IconStopped, A::Prompt,      A::TipStarting,
                          A::StartEngine,   A::TipStarted,  A::IconRunning, A::EndPass};
    // Withdrawn gives the same short plan as NotAsked, so the pass stops without EndPass. A
    // disarmed pass starts the web server and arms only after two sightings; if a start armed it
    // during the wait, the web server step falls away. A hold blocks the second look until the
    // engine is seen gone, and is ignored while armed.
    struct Case {
        const char *what;
        WatchdogSight sight;
        Plan plan;
    } cases[] = {
        {"armed, engine up, web server up",
         Sight(true, true, false, true),
         {A::TipRunning, A::IconRunning, A::EndPass}},
        {"armed, engine up, web server down",
         Sight(true, true, true, false),
         {A::TipRunning, A::IconRunning, A::StartWebServer, A::EndPass}},
        {"armed, engine gone, first pass: restart without asking",
         Sight(true, false, true),
         {A::TipNotRunning, A::IconStopped, A::TipStarting, A::StartEngine, A::TipStarted, A::IconRunning,
          A::EndPass}},
        {"armed, engine gone, later pass, not yet asked",
         Sight(true, false, false),
         {A::TipNotRunning, A::IconStopped, A::Prompt}},
        {"answer Yes", Sight(true, false, false, true, WatchdogAnswer::Yes), restart},
        {"no answer in 30 s", Sight(true, false, false, true, WatchdogAnswer::TimedOut), restart},
        {"answer No",
         Sight(true, false, false, true, WatchdogAnswer::No),
         {A::TipNotRunning, A::IconStopped, A::Prompt, A::Disarm, A::EndPass}},
        {"stopped while the question was made: pass abandoned",
         Sight(true, false, false, true, WatchdogAnswer::Withdrawn),
         {A::TipNotRunning, A::IconStopped, A::Prompt}},
        {"disarmed, engine gone", Sight(false, false, false), {A::EndPass}},
        {"disarmed, engine gone, first pass", Sight(false, false, true), {A::EndPass}},
        {"disarmed, engine seen once", Sight(false, true, false), {A::LookAgain}},
        {"disarmed, engine seen twice",
         Sight(false, true, false, false, WatchdogAnswer::NotAsked, SecondLook::Seen, false),
         {A::LookAgain, A::StartWebServer, A::Arm, A::EndPass}},
        {"disarmed, seen twice, armed meanwhile by a start",
         Sight(false, true, false, false, WatchdogAnswer::NotAsked, SecondLook::Seen, true),
         {A::LookAgain, A::Arm, A::EndPass}},
        {"disarmed, gone at the second look",
         Sight(false, true, false, false, WatchdogAnswer::NotAsked, SecondLook::Gone),
         {A::LookAgain, A::EndPass}},
        // After a stop from the tray: no second look until the engine was seen gone.
        {"held by a stop, engine still shutting down",
         Sight(false, true, false, true, WatchdogAnswer::NotAsked, SecondLook::NotYet, false, true),
         {A::EndPass}},
        {"held by a stop, engine gone: the hold ends",
         Sight(false, false, false, true, WatchdogAnswer::NotAsked, SecondLook::NotYet, false, true),
         {A::ReleaseHold, A::EndPass}},
        {"stopped from the tray during the second look, engine still there",
         Sight(false, true, false, false, WatchdogAnswer::NotAsked, SecondLook::Seen, false, false, true),
         {A::LookAgain, A::EndPass}},
        {"stopped from the tray during the second look, engine gone",
         Sight(false, true, false, false, WatchdogAnswer::NotAsked, SecondLook::Gone, false, false, true),
         {A::LookAgain, A::ReleaseHold, A::EndPass}},
        {"armed again by a start: the hold plays no part",
         Sight(true, true, false, true, WatchdogAnswer::NotAsked, SecondLook::NotYet, false, true),
         {A::TipRunning, A::IconRunning, A::EndPass}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Compares whole lists, so the order of the steps is checked along with their presence.
        EXPECT_EQ(PlanWatchdogPass(c.sight), c.plan);
    }
}

// Pins the wording to the letter, including the 30 seconds, which are part of the text and not
// passed in.
TEST(WatchdogPlanTest, PromptTextNamesTheProduct) {
    EXPECT_EQ(WatchdogPromptText("Acme"),
              "Acme application has exited. Do you want to restart Acme now?\n\n"
              "Click YES if you want to re-start Acme application.\n\n"
              "Click NO if you do not want to start Acme application.\n"
              "You will have to manually start Acme application from the Acme Tray.\n\n"
              "If you do not give any input, Acme application will automatically re-start in 30 seconds.");
}

// A world whose engine sightings and answers are scripted; records calls.
class ScriptedHost : public WatchdogHost {
public:
    // Each look uses up one entry, and an empty script reads as engine gone. A test of the
    // two-look rule must therefore supply two entries, or the second look fails by default.
    bool IsEngineRunning() override {
        bool seen = sightings.empty() ? false : sightings.front();
        if (!sightings.empty()) sightings.pop_front();
        return seen;
    }
    // Neither recorded nor scripted by turn: the value stays until the test changes it, and the
    // call lists below do not show the question.
    bool IsWebServerRunning() override { return webServerRunning; }
    void StartWebServer() override { calls.push_back("start web server"); }
    void StartEngine() override { calls.push_back("start engine"); }
    void SetTip(const std::string &text) override { calls.push_back("tip " + text); }
    void SetIcon(unsigned icon) override { calls.push_back("icon " + std::to_string(icon)); }
    // The question is recorded first and the answer read last, so a callback that changes the
    // answer still takes effect.
    WatchdogAnswer Ask(const std::string &) override {
        calls.push_back("ask");
        if (onAsk) onAsk();
        return answer;
    }
    // Nobody sleeps here: the wait is recorded, the clock moves on by its length, and the callback
    // then acts as something that happens during the wait. False tells the caller that the program
    // is ending.
    bool Wait(unsigned ms) override {
        calls.push_back("wait " + std::to_string(ms));
        clock += ms;
        if (onWait) onWait();
        return !ending;
    }
    // Stores how many calls came before the beat, which places it among them without adding an
    // entry to the call list.
    void PassOver() override { passesOver.push_back(calls.size()); }
    // Follows the scripted waits, so a hold of two minutes passes at once.
    std::uint32_t Now() override { return clock; }

    std::deque<bool> sightings;
    bool webServerRunning = true;
    WatchdogAnswer answer = WatchdogAnswer::Yes;
    std::function<void()> onAsk;
    std::function<void()> onWait;
    bool ending = false;      // the program begins to end during the next wait
    std::uint32_t clock = 0;  // advanced by each wait
    std::vector<std::string> calls;
    std::vector<size_t> passesOver;  // the number of calls made before each
};

// The engine is gone on a pass that is not the first, so the question comes up. No disarms, but
// the pass still ends with its usual pause.
TEST(WatchdogPassTest, LaterDisappearancePromptsAndNoDisarms) {
    ScriptedHost host;
    std::atomic<bool> armed{true};
    std::atomic<bool> held{false};
    std::atomic<std::uint32_t> since{0};
    bool first = false;
    host.sightings = {false};
    host.answer = WatchdogAnswer::No;
    // The braces bundle the three atomics; what the pass changes is read back from the test's own
    // variables afterwards.
    RunWatchdogPass(host, {armed, held, since}, first, "Acme");
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"tip Acme is not Running.", "icon 131", "ask", "wait 10000"}));
    EXPECT_FALSE(armed);
}

// The host would answer Yes if asked, so the missing "ask" in the expected calls is what shows
// that the first pass restarts on its own.
TEST(WatchdogPassTest, FirstPassRestartsWithoutAskingThenEndsTheFirstPass) {
    ScriptedHost host;
    std::atomic<bool> armed{true};
    std::atomic<bool> held{false};
    std::atomic<std::uint32_t> since{0};
    bool first = true;
    host.sightings = {false};
    RunWatchdogPass(host, {armed, held, since}, first, "Acme");
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"tip Acme is not Running.", "icon 131", "tip Starting Acme ...",
                                        "start engine", "tip Acme started.", "icon 130", "wait 10000"}));
    EXPECT_TRUE(armed);
    EXPECT_FALSE(first);
}

// Stands for a stop command that lands at a chosen moment of the pass.
class StoppingHost : public ScriptedHost {
public:
    // Keeps a reference, so the flag must be declared before the host and outlive it.
    explicit StoppingHost(std::atomic<bool> &armed) : armed_(armed) {}
    void SetIcon(unsigned icon) override {
        ScriptedHost::SetIcon(icon);
        // Clears the flag right after the icon call, which on a pass without the engine is the
        // last step before the question.
        if (stopAfterIcon) armed_ = false;
    }
    WatchdogAnswer Ask(const std::string &question) override {
        WatchdogAnswer answer = ScriptedHost::Ask(question);
        // The box has been answered by now, but the pass has not yet seen the answer.
        if (stopWhileAsking) armed_ = false;
        return answer;
    }
    bool stopAfterIcon = false;
    bool stopWhileAsking = false;

private:
    std::atomic<bool> &armed_;
};

// In the first row the flag falls after "icon 131", and the pass ends there without even its
// pause. In the second the question was already up, so its time-out restarts the engine. The flag
// stays false after that restart, because the restart plan has no Arm step.
TEST(WatchdogPassTest, StopBeforeThePromptAbandonsThePassButNotWhileItIsUp) {
    struct Case {
        const char *what;
        bool stopAfterIcon;
        bool stopWhileAsking;
        std::vector<std::string> calls;
        bool armedAfter;
    } cases[] = {
        {"stop before the box: no question, no sleep",
         true,
         false,
         {"tip Acme is not Running.", "icon 131"},
         false},
        {"stop while the box is up: the time-out still restarts",
         false,
         true,
         {"tip Acme is not Running.", "icon 131", "ask", "tip Starting Acme ...", "start engine",
          "tip Acme started.", "icon 130", "wait 10000"},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> armed{true};
        std::atomic<bool> held{false};
        std::atomic<std::uint32_t> since{0};
        bool first = false;
        StoppingHost host(armed);
        host.sightings = {false};
        // Leads to the same restart as Yes, so in the first row only the cleared flag can keep the
        // engine from being started.
        host.answer = WatchdogAnswer::TimedOut;
        host.stopAfterIcon = c.stopAfterIcon;
        host.stopWhileAsking = c.stopWhileAsking;
        RunWatchdogPass(host, {armed, held, since}, first, "Acme");
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(armed, c.armedAfter);
    }
}

// The first "wait 10000" lies before the second look, the last is the pause after the pass. The
// web server is started although the host reports it running: on this path its state is not a
// condition.
TEST(WatchdogPassTest, DisarmedWatchdogTakesTheEngineBackAfterTwoSightings) {
    ScriptedHost host;
    std::atomic<bool> armed{false};
    std::atomic<bool> held{false};
    std::atomic<std::uint32_t> since{0};
    bool first = true;
    host.sightings = {true, true};
    RunWatchdogPass(host, {armed, held, since}, first, "Acme");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"wait 10000", "start web server", "wait 10000"}));
    EXPECT_TRUE(armed);
    // The first pass is used up even when it began disarmed, so a later disappearance brings the
    // question and not a silent restart.
    EXPECT_FALSE(first);

    // Next pass: armed and the engine up, the web server down.
    host.calls.clear();
    // One entry is enough now, since an armed pass looks only once.
    host.sightings = {true};
    host.webServerRunning = false;
    RunWatchdogPass(host, {armed, held, since}, first, "Acme");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"tip Acme is Running.", "icon 130", "start web server",
                                                    "wait 10000"}));
}

TEST(WatchdogPassTest, StopFromTheTrayIsNotUndoneByASlowShutdown) {
    // The user stopped the engine from the tray; its service takes three
    // passes to go away, is gone for one pass, then is started from outside.
    ScriptedHost host;
    // The state after a stop from the tray: disarmed, held, and the hold counted from clock 0.
    std::atomic<bool> armed{false};
    std::atomic<bool> held{true};
    std::atomic<std::uint32_t> since{0};
    bool first = false;
    host.sightings = {true, true, true};
    // One sighting per pass. The clock reaches 30000 after the third, well short of the 120000 at
    // which the hold would lapse, so only the engine's absence can end it here.
    for (int pass = 0; pass < 3; ++pass) RunWatchdogPass(host, {armed, held, since}, first, "Acme");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"wait 10000", "wait 10000", "wait 10000"}))
        << "no second look, no web server start, no arming while the stop is under way";
    EXPECT_FALSE(armed);
    EXPECT_TRUE(held);

    host.calls.clear();
    // Being seen gone lifts the hold but does not arm. Only a later pass with two sightings does
    // that.
    host.sightings = {false};
    RunWatchdogPass(host, {armed, held, since}, first, "Acme");
    EXPECT_FALSE(held) << "seen gone since the stop";
    EXPECT_FALSE(armed);

    host.calls.clear();
    // The engine is back from outside. With the hold gone, this pass takes its second look and
    // arms.
    host.sightings = {true, true};
    RunWatchdogPass(host, {armed, held, since}, first, "Acme");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"wait 10000", "start web server", "wait 10000"}));
    EXPECT_TRUE(armed) << "the two-look rule applies again";
}

// The limit itself counts as lapsed: 119999 ms still holds, 120000 does not. The start 0xFFFF0000
// lies 65536 ms before the wrap, so 120000 ms later the clock reads 54464. The elapsed time has to
// come from the unsigned difference; comparing now with that wrapped limit would call the hold
// over after only 4096 ms in the fifth row.
TEST(WatchdogPlanTest, AStopHoldsForTwoMinutesAtMost) {
    struct Case {
        std::uint32_t since, now;
        bool lapsed;
    } cases[] = {
        {5000, 5000, false},
        {5000, 5000 + 119999, false},
        {5000, 5000 + 120000, true},
        {5000, 5000 + 600000, true},
        {0xFFFF0000u, 0xFFFF1000u, false},            // the limit lies past the tick count's wrap
        {0xFFFF0000u, 0xFFFF0000u + 119999u, false},  // across the wrap
        {0xFFFF0000u, 0xFFFF0000u + 120000u, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.since) + " " + std::to_string(c.now));
        EXPECT_EQ(StopHoldLapsed(c.since, c.now), c.lapsed);
    }
}

// A stop that did not end the engine (one that runs as another user, say):
// the engine stays in sight on every look. Two minutes after the stop the
// hold is over, and the usual rule arms the watchdog again, with its tip and
// icon on the next pass.
TEST(WatchdogPassTest, AnEngineThatOutlivesTheStopIsWatchedAgainAfterTwoMinutes) {
    const std::vector<std::string> held = {"wait 10000"};
    const std::vector<std::string> seenTwice = {"wait 10000", "start web server", "wait 10000"};
    const std::vector<std::string> running = {"tip Acme is Running.", "icon 130", "wait 10000"};
    struct Pass {
        std::uint32_t after;  // ms since the stop, when the pass begins
        std::vector<std::string> calls;
        bool armed;
    };
    std::vector<Pass> passes;
    // Twelve held passes, beginning at 0 to 110000 ms, each using one wait of ten seconds.
    for (std::uint32_t after = 0; after < 120000; after += 10000) passes.push_back({after, held, false});
    // The hold has lapsed here, so this pass waits twice, before the second look and at its end.
    // That is why the next one begins at 140000 and not at 130000.
    passes.push_back({120000, seenTwice, true});
    passes.push_back({140000, running, true});
    // The second start makes the clock wrap during the seventh pass, between 60000 and 70000 ms
    // after the stop, so the hold is also tested across the wrap.
    for (std::uint32_t stop : {1000u, 0xFFFF0000u}) {
        SCOPED_TRACE(stop);
        ScriptedHost host;
        host.clock = stop;
        std::atomic<bool> armed{false};
        std::atomic<bool> holding{true};
        std::atomic<std::uint32_t> since{stop};
        bool first = false;
        for (const Pass &pass : passes) {
            SCOPED_TRACE(pass.after);
            // Checks the table against the scripted clock. The unsigned difference stays right
            // when the clock has wrapped; a pass with an unexpected number of waits fails here on
            // the next round.
            ASSERT_EQ(host.clock - stop, pass.after);
            host.calls.clear();
            // Refilled for each pass, because a held or armed pass uses only one entry. The engine
            // must be in sight on both looks, or its absence would end the hold early.
            host.sightings = {true, true};
            ASSERT_TRUE(RunWatchdogPass(host, {armed, holding, since}, first, "Acme"));
            EXPECT_EQ(host.calls, pass.calls);
            EXPECT_EQ(armed, pass.armed);
        }
    }
}

// Both looks see the engine, so without the stop this pass would start the web server and arm. The
// two bare waits show that the hold is read again after the wait, not only at the start of the
// pass.
TEST(WatchdogPassTest, StopDuringTheSecondLookKeepsTheWatchdogDisarmed) {
    ScriptedHost host;
    std::atomic<bool> armed{false};
    std::atomic<bool> held{false};
    std::atomic<std::uint32_t> since{0};
    bool first = false;
    host.sightings = {true, true};
    // The stop lands while the pass waits for its second look.
    host.onWait = [&] {
        held = true;
        host.onWait = nullptr;
    };
    RunWatchdogPass(host, {armed, held, since}, first, "Acme");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"wait 10000", "wait 10000"}));
    EXPECT_FALSE(armed);
    EXPECT_TRUE(held);
}

// The number is the count of calls before the beat: tip and icon give 2, tip, icon and question
// give 3, and the disarmed pass has its first wait and the web server start, again 2. A single
// entry in each list means that the wait before the second look brings no beat of its own.
TEST(WatchdogPassTest, EveryPassEndsWithOneBeatBeforeItsPause) {
    struct Case {
        const char *what;
        bool armed;
        std::deque<bool> sightings;
        std::vector<size_t> passesOver;
    } cases[] = {
        {"engine running", true, {true}, {2}},
        {"engine gone, restart asked", true, {false}, {3}},
        {"disarmed, looking twice", false, {true, true}, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHost host;
        std::atomic<bool> armed{c.armed};
        std::atomic<bool> held{false};
        std::atomic<std::uint32_t> since{0};
        bool first = false;
        host.sightings = c.sightings;
        host.answer = WatchdogAnswer::No;
        ASSERT_TRUE(RunWatchdogPass(host, {armed, held, since}, first, "Acme"));
        EXPECT_EQ(host.passesOver, c.passesOver);
        ASSERT_FALSE(host.calls.empty());
        // Together with the position above, this places the beat directly before the final pause.
        EXPECT_EQ(host.calls.back(), "wait 10000");
    }
}

// In the second row another sighting is ready, yet neither the web server start nor the arming
// follows: a wait that returns false ends the pass on the spot.
TEST(WatchdogPassTest, EndOfTheProgramStopsThePassAtItsWait) {
    struct Case {
        const char *what;
        bool armed;
        std::deque<bool> sightings;
        std::vector<std::string> calls;
    } cases[] = {
        {"at the pause between passes", true, {true}, {"tip Acme is Running.", "icon 130", "wait 10000"}},
        {"at the wait before the second look", false, {true, true}, {"wait 10000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHost host;
        std::atomic<bool> armed{c.armed};
        std::atomic<bool> held{false};
        std::atomic<std::uint32_t> since{0};
        host.sightings = c.sightings;
        // Set before the run, so the very first wait already reports the end. A loop that ignored
        // that result would never leave this test.
        host.ending = true;
        // RunWatchdog returns only because the wait reported the end.
        RunWatchdog(host, {armed, held, since}, "Acme");
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(armed, c.armed) << "nothing is decided after the end began";
    }
}

}  // namespace
