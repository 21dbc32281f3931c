#include "control/EngineWatch.h"

#include "control/Processes.h"
#include "control/ServiceControl.h"

bool EngineWatch::IsEngineRunning(const EngineQuery &query) {
    // A stopped service says nothing of an engine started as a program.
    if (query.serviceRoute && QueryServiceRunState(query.serviceName) == ServiceRunState::Live) return true;
    const unsigned long last = lastSeen_.load();
    if (last != 0 && IsLiveProcessOf(LookAtProcess(last), query.exeName)) return true;
    ++scans_;
    const unsigned long found = FindProcessId(query.exeName, query.win9xFamily);
    lastSeen_ = found;
    return found != 0;
}
