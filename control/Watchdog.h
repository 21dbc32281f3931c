// The watchdog: a pass every ten seconds over the engine's process. While
// armed it keeps the tip, the icon and the web server in step and restarts a
// vanished engine (asking first, except on the first pass); while disarmed it
// re-arms once the engine has been seen twice, ten seconds apart. After a stop
// from the tray it first waits to see the engine gone: a service that takes
// long to shut down must not be taken for an engine that came back. It waits
// two minutes at most: an engine still there by then outlived the stop (one
// the user may not end, say), and a later crash of it must be noticed.
//
// A pass is decided by PlanWatchdogPass from what it has seen so far. Some
// sights come only while the pass runs (the user's answer, the second look),
// so the pass runs the plan up to the step that learns them, then plans again
// with what it learned and goes on after that step. Plans only ever grow.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

enum class WatchdogAnswer {
    NotAsked,
    Yes,
    No,
    TimedOut,   // counts as Yes: an absent user gets the engine back
    Withdrawn,  // the watchdog was disarmed before the prompt could show
};

enum class SecondLook { NotYet, Seen, Gone };

struct WatchdogSight {
    bool armed = false;
    bool engineSeen = false;
    bool firstPass = false;
    bool webServerRunning = false;  // looked at only while armed and the engine runs
    WatchdogAnswer answer = WatchdogAnswer::NotAsked;
    SecondLook secondLook = SecondLook::NotYet;  // disarmed only
    bool armedAfterWait = false;                 // the flag when the second look was taken
    bool heldByStop =
        false;  // a stop from the tray, under two minutes ago, is not yet followed by an absence
    bool heldAfterWait = false;  // the hold when the second look was taken
};

enum class WatchdogAction {
    TipRunning,      // "{product} is Running."
    TipNotRunning,   // "{product} is not Running."
    TipStarting,     // "Starting {product} ..."
    TipStarted,      // "{product} started."
    IconRunning,     // icon 130
    IconStopped,     // icon 131
    StartWebServer,  // start request to the web server's service, result dropped
    Prompt,          // ask the user (learns the answer, or that it was withdrawn)
    StartEngine,
    Disarm,
    LookAgain,  // wait 10 s and look for the engine again (learns the second look)
    Arm,
    ReleaseHold,  // the engine was seen gone since the stop: the two-look rule applies again
    EndPass,      // first pass over; sleep 10 s before the next pass
};

std::vector<WatchdogAction> PlanWatchdogPass(const WatchdogSight &sight);

// True for the steps after which the pass must plan again.
bool WatchdogActionLearns(WatchdogAction action);

// The restart question.
std::string WatchdogPromptText(const std::string &productName);

// What a pass needs from the world.
class WatchdogHost {
public:
    virtual ~WatchdogHost() = default;
    virtual bool IsEngineRunning() = 0;
    virtual bool IsWebServerRunning() = 0;
    virtual void StartWebServer() = 0;
    virtual void StartEngine() = 0;
    virtual void SetTip(const std::string &text) = 0;
    virtual void SetIcon(unsigned iconResource) = 0;
    // Shows the restart question; answers Yes, No or TimedOut.
    virtual WatchdogAnswer Ask(const std::string &question) = 0;
    // False when the program began to end during the wait.
    virtual bool Wait(unsigned milliseconds) = 0;
    // The system's tick count, in milliseconds.
    virtual std::uint32_t Now() = 0;
    // Once a pass, before its pause: a beat that other parts of the program
    // may follow without a timer of their own.
    virtual void PassOver() {}
};

// The flags that the tray's commands and the watchdog share.
struct WatchdogFlags {
    std::atomic<bool> &armed;
    std::atomic<bool> &heldByStop;
    std::atomic<std::uint32_t> &heldSince;  // tick count of the stop that set the hold
};

// The longest a stop holds the watchdog back.
constexpr std::uint32_t kStopHoldLimitMs = 120000;
// True when a hold set at `heldSince` is over at `now` (tick counts; right
// across their wrap).
bool StopHoldLapsed(std::uint32_t heldSince, std::uint32_t now);

// Runs one pass. firstPass is the watchdog's own; the pass clears it at its
// end (not when the pass was abandoned because the user stopped the engine
// while the question was being made). False when the program began to end
// during one of its waits: the pass stops there.
bool RunWatchdogPass(WatchdogHost &host, WatchdogFlags flags, bool &firstPass,
                     const std::string &productName);

// Passes until the program begins to end.
void RunWatchdog(WatchdogHost &host, WatchdogFlags flags, const std::string &productName);

// The timing of the watchdog.
constexpr unsigned kWatchdogPassIntervalMs = 10000;
// The engine gets this long after the icon came before the watchdog's first
// pass looks for it; the start-up notice comes then too.
constexpr unsigned kEngineGraceMs = 10000;
constexpr unsigned kWatchdogConfirmDelayMs = 10000;
constexpr unsigned kWatchdogPromptTimeoutMs = 30000;
