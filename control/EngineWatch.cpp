#include "control/EngineWatch.h"

#include "control/Processes.h"
#include "control/ServiceControl.h"

bool EngineWatch::IsEngineRunning(const EngineQuery &query) {
    if (query.serviceRoute) {
        const ServiceRunState state = QueryServiceRunState(query.serviceName);
        if (state != ServiceRunState::Unknown) return state == ServiceRunState::Live;
    }
    const unsigned long last = lastSeen_.load();
    if (last != 0 && IsLiveProcessOf(LookAtProcess(last), query.exeName)) return true;
    ++scans_;
    const unsigned long found = FindProcessId(query.exeName, query.win9xFamily);
    lastSeen_ = found;
    return found != 0;
}
