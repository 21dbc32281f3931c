/*
 * Watches the engine and acts on what it finds, with deciding kept apart from doing. RunWatchdog
 * repeats RunWatchdogPass, which fills a WatchdogSight from the host and the shared flags, has
 * PlanWatchdogPass turn it into a list of actions, and carries these out in order through the
 * host. The answer to the prompt and the second look are written back into the sight, and the list
 * is built again from it. The planner touches neither host nor flags, so equal sights give equal
 * plans.
 */
#include "control/Watchdog.h"

#include "core/Texts.h"

#include "res/resource.h"

std::vector<WatchdogAction> PlanWatchdogPass(const WatchdogSight &sight) {
    using A = WatchdogAction;
    std::vector<A> plan;
    if (sight.armed && sight.engineSeen) {
        plan = {A::TipRunning, A::IconRunning};
        if (!sight.webServerRunning) plan.push_back(A::StartWebServer);
    } else if (sight.armed) {
        plan = {A::TipNotRunning, A::IconStopped};
        // On the first pass the stored answer is passed over and no prompt is planned, so the
        // whole restart stands in the plan at once.
        WatchdogAnswer answer = sight.firstPass ? WatchdogAnswer::Yes : sight.answer;
        if (!sight.firstPass) plan.push_back(A::Prompt);
        switch (answer) {
            case WatchdogAnswer::NotAsked:
                return plan;
            case WatchdogAnswer::Withdrawn:
                return plan;  // abandoned: the next pass follows at once
            case WatchdogAnswer::No:
                // Once disarmed, later passes that still miss the engine neither ask nor restart,
                // so a No is not questioned again.
                plan.push_back(A::Disarm);
                break;
            case WatchdogAnswer::Yes:
            case WatchdogAnswer::TimedOut:
                plan.insert(plan.end(), {A::TipStarting, A::StartEngine, A::TipStarted, A::IconRunning});
                break;
        }
    } else if (sight.heldByStop && sight.engineSeen) {
        // Still shutting down after the user's stop, or never gone: not ours.
    } else if (sight.engineSeen) {
        plan = {A::LookAgain};
        if (sight.secondLook == SecondLook::NotYet) return plan;
        // A stop may land during the wait; an engine still seen then may be on its way down, so
        // the watchdog is not armed.
        if (sight.secondLook == SecondLook::Seen && !sight.heldAfterWait) {
            if (!sight.armedAfterWait) plan.push_back(A::StartWebServer);
            plan.push_back(A::Arm);
        }
        if (sight.secondLook == SecondLook::Gone && sight.heldAfterWait) plan.push_back(A::ReleaseHold);
    } else if (sight.heldByStop) {
        plan = {A::ReleaseHold};
    }
    plan.push_back(A::EndPass);
    return plan;
}

bool StopHoldLapsed(std::uint32_t heldSince, std::uint32_t now) {
    // Unsigned subtraction keeps the age right across the wrap: from 0xFFFFFF00 to 0x00000100 it
    // gives 0x200, 512 ms, so the hold still stands. At exactly 120000 ms it is over.
    return now - heldSince >= kStopHoldLimitMs;
}

bool WatchdogActionLearns(WatchdogAction action) {
    return action == WatchdogAction::Prompt || action == WatchdogAction::LookAgain;
}

std::string WatchdogPromptText(const std::string &productName) {
    return Text(IDS_ASK_RESTART_ENGINE, {productName, std::to_string(kWatchdogPromptTimeoutMs / 1000)});
}

bool RunWatchdogPass(WatchdogHost &host, WatchdogFlags flags, bool &firstPass,
                     const std::string &productName) {
    std::atomic<bool> &watchdogArmed = flags.armed;
    // A hold older than its limit holds nothing, though its flag stays set
    // until the engine is seen gone or started again.
    auto heldNow = [&] { return flags.heldByStop && !StopHoldLapsed(flags.heldSince, host.Now()); };
    WatchdogSight sight;
    // The hold is read before the engine is looked for, so an absence seen
    // now is an absence since the stop that set it.
    sight.heldByStop = heldNow();
    sight.armed = watchdogArmed;
    sight.engineSeen = host.IsEngineRunning();
    sight.firstPass = firstPass;
    if (sight.armed && sight.engineSeen) sight.webServerRunning = host.IsWebServerRunning();

    std::vector<WatchdogAction> plan = PlanWatchdogPass(sight);
    for (size_t next = 0; next < plan.size(); ++next) {
        switch (plan[next]) {
            case WatchdogAction::TipRunning:
                host.SetTip(Text(IDS_TIP_RUNNING, {productName}));
                break;
            case WatchdogAction::TipNotRunning:
                host.SetTip(Text(IDS_TIP_NOT_RUNNING, {productName}));
                break;
            case WatchdogAction::TipStarting:
                host.SetTip(Text(IDS_TIP_STARTING, {productName}));
                break;
            case WatchdogAction::TipStarted:
                host.SetTip(Text(IDS_TIP_STARTED, {productName}));
                break;
            case WatchdogAction::IconRunning:
                host.SetIcon(IDI_TRAY_RUNNING);
                break;
            case WatchdogAction::IconStopped:
                host.SetIcon(IDI_TRAY_STOPPED);
                break;
            case WatchdogAction::StartWebServer:
                host.StartWebServer();
                break;
            case WatchdogAction::Prompt: {
                std::string question = WatchdogPromptText(productName);
                // A stop command that landed meanwhile must not be met with a
                // restart question.
                sight.answer = watchdogArmed ? host.Ask(question) : WatchdogAnswer::Withdrawn;
                break;
            }
            case WatchdogAction::StartEngine:
                host.StartEngine();
                break;
            case WatchdogAction::Disarm:
                watchdogArmed = false;
                break;
            case WatchdogAction::LookAgain:
                if (!host.Wait(kWatchdogConfirmDelayMs)) return false;
                // The hold is read before the engine here too: the other way round, a stop landing
                // in between could be released on an absence that came before it.
                sight.heldAfterWait = heldNow();
                sight.armedAfterWait = watchdogArmed;
                sight.secondLook = host.IsEngineRunning() ? SecondLook::Seen : SecondLook::Gone;
                break;
            case WatchdogAction::Arm:
                watchdogArmed = true;
                break;
            case WatchdogAction::ReleaseHold:
                flags.heldByStop = false;
                break;
            case WatchdogAction::EndPass:
                firstPass = false;
                host.PassOver();
                if (!host.Wait(kWatchdogPassIntervalMs)) return false;
                break;
        }
        // The index is kept while the plan is replaced, so a new plan must begin with the steps
        // already run. After a timed-out prompt, steps 0 to 2 stay the same and the plan grows
        // from 3 entries to 8; the loop goes on at 3 with TipStarting. An action that fills in the
        // sight must be listed in WatchdogActionLearns, or the plan would end there.
        if (WatchdogActionLearns(plan[next])) plan = PlanWatchdogPass(sight);
    }
    return true;
}

void RunWatchdog(WatchdogHost &host, WatchdogFlags flags, const std::string &productName) {
    bool firstPass = true;  // a missing engine at start-up is restarted without asking
    while (RunWatchdogPass(host, flags, firstPass, productName)) {
    }
}
