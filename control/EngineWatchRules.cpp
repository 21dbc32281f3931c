#include "control/EngineWatch.h"

#include "control/ProcessNames.h"

ServiceRunState ServiceRunStateFrom(unsigned long currentState) {
    // The manager's numbers: 1 stopped, 3 stop pending; 2 and 4 to 7 start,
    // continue and pause pending, running and paused.
    if (currentState == 1) return ServiceRunState::Stopped;
    if (currentState == 3) return ServiceRunState::Stopping;
    if (currentState >= 2 && currentState <= 7) return ServiceRunState::Live;
    return ServiceRunState::Unknown;
}

bool IsLiveProcessOf(const ProcessLook &look, const std::string &wanted) {
    if (!look.opened || look.ended || look.image.empty()) return false;
    // A path or a device path: only its last part names the program.
    return ProcessNameMatches(look.image, wanted, true);
}
