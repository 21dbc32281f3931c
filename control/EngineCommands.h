// The start, stop and web server restart commands of the tray menu. The order
// of what the user sees (tip, icon) and of the watchdog flag is decided here,
// against a host that does the work, so that it can be checked without a
// tray or an engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "control/Watchdog.h"

class EngineCommandHost {
public:
    virtual ~EngineCommandHost() = default;
    virtual void SetTip(const std::string &text) = 0;
    virtual void SetIcon(unsigned iconResource) = 0;
    virtual void StartEngine() = 0;
    // False when the stop is known to have failed: the engine runs on.
    virtual bool StopEngine() = 0;
    // True unless the user answered No.
    virtual bool ConfirmStop(const std::string &question) = 0;
    // The system's tick count, in milliseconds.
    virtual std::uint32_t Now() = 0;
};

// The stop question put to the user.
std::string StopQuestionText(const std::string &productName);

// Start command: tip, start, "started" tip and running icon whatever the start
// found, then the watchdog is armed (only now, so it cannot restart an engine
// that is still being started) and any hold of an earlier stop is lifted.
void RunStartCommand(EngineCommandHost &host, const std::string &productName, WatchdogFlags watchdog);

// Stop command: asks first; a No changes nothing. The watchdog is disarmed
// after the stop was requested, and held from that moment until it has seen
// the engine gone or for kStopHoldLimitMs at most. A stop known to have
// failed holds nothing: the engine runs on, and is the watchdog's to see.
void RunStopCommand(EngineCommandHost &host, const std::string &productName, WatchdogFlags watchdog);
