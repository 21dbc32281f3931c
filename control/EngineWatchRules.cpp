#include "control/EngineWatch.h"

#include "control/ProcessNames.h"

ServiceRunState ServiceRunStateFrom(unsigned long currentState) {
    // The manager's numbers: 1 stopped; 2 to 7 start, stop, continue and
    // pause pending, running and paused.
    if (currentState == 1) return ServiceRunState::Stopped;
    if (currentState >= 2 && currentState <= 7) return ServiceRunState::Live;
    return ServiceRunState::Unknown;
}

bool IsLiveProcessOf(const ProcessLook &look, const std::string &wanted) {
    if (!look.opened || look.ended || look.image.empty()) return false;
    // A path or a device path: only its last part names the program.
    return ProcessNameMatches(look.image, wanted, true);
}
