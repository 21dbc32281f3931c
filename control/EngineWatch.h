// Whether the engine runs, answered from the cheapest source that is still
// true at that moment: the tray menu asks when it opens and again when a
// command arrives, and a full process scan on each would keep the user
// waiting. The decisions are pure; EngineWatch is the Win32 edge.
#pragma once

#include <atomic>
#include <string>

// A service's state as the service manager reports it.
enum class ServiceRunState {
    Unknown,  // the manager or the service could not be asked
    Stopped,
    Stopping,  // its process may be there or gone
    Live,      // starting, running, continuing, pausing or paused: its process is there
};
ServiceRunState ServiceRunStateFrom(unsigned long currentState);

// What opening a process by its id found.
struct ProcessLook {
    bool opened = false;  // a process of that id could be opened
    bool ended = false;   // it has ended, though its id is still held
    std::string image;    // its program file, a path or a bare name; empty when unknown
};

// True when the look shows a live process of the program `wanted` (a bare file
// name, compared as the scan compares names). An id outlives its process and
// may be reused by another program, so anything less is no answer.
bool IsLiveProcessOf(const ProcessLook &look, const std::string &wanted);

struct EngineQuery {
    std::string exeName;        // the engine's program file name
    bool win9xFamily = false;   // how the scan reads names
    bool serviceRoute = false;  // the engine runs as the service below
    std::string serviceName;
};

// Remembers the engine process seen last. Safe on any thread.
class EngineWatch {
public:
    // True when a process of the engine runs, as the watchdog's scan would
    // find it. A live service answers yes at once; otherwise (no service, a
    // stopped or stopping one, one that can't be asked: the engine may run
    // as a program) the process seen last, if it is still a live engine;
    // only otherwise a full scan, whose find is remembered.
    bool IsEngineRunning(const EngineQuery &query);
    // The id of the engine process seen last, 0 for none.
    unsigned long LastSeen() const { return lastSeen_.load(); }
    void Remember(unsigned long processId) { lastSeen_ = processId; }
    // How many full scans this watch has made.
    int Scans() const { return scans_.load(); }

private:
    std::atomic<unsigned long> lastSeen_{0};
    std::atomic<int> scans_{0};
};
