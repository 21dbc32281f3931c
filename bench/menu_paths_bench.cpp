// Times the work behind one opening of the tray menu and one rewrite of the
// alert switch: the process scan with its name matching, the look at the engine seen last, the menu rules,
// and the configuration file's line handling. Run it under Wine by hand:
//   tools/wine-exec.sh build/<arch>/bench/menu_paths_bench.exe
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "config/LineForm.h"
#include "control/EngineWatch.h"
#include "control/ProcessNames.h"
#include "control/Processes.h"
#include "tray/MenuRules.h"

namespace {

template <class Work>
void Measure(const char *name, int rounds, Work work) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) work();
    auto spent = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start);
    std::printf("%-34s %10.2f us per round (%d rounds)\n", name, spent.count() / rounds, rounds);
}

}  // namespace

int main() {
    // A busy desktop lists a few hundred processes.
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back("C:\\Program Files\\Vendor " + std::to_string(i) + "\\tool.exe");
    names.push_back("C:\\PROGRA~1\\BRIMVA~1\\bin\\BRIMVAULT.EXE");

    volatile int sink = 0;
    Measure("name matching, 301 entries", 2000,
            [&] { sink = sink + CountNamedProcesses(names, "Brimvault.exe", true, 2); });
    Measure("live process scan", 200,
            [&] { sink = sink + (IsProcessRunning("Brimvault.exe", 1, false) ? 1 : 0); });
    // What an opening costs while the engine seen last still runs: this
    // process stands in for it.
    const unsigned long self = GetCurrentProcessId();
    Measure("engine seen last, looked at by id", 200,
            [&] { sink = sink + (IsLiveProcessOf(LookAtProcess(self), "menu_paths_bench.exe") ? 1 : 0); });

    MenuFacts facts{"Brimvault", true, true, true};
    Measure("menu rules, nine entries", 20000,
            [&] { sink = sink + static_cast<int>(TrayMenuEntries(facts).size()); });

    std::string file;
    for (int i = 0; i < 200; ++i) file += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    file += "IPCAlerts=1\r\n";
    Measure("alert switch rewrite, 201 lines", 2000, [&] {
        sink = sink + static_cast<int>(BuildAlertsRewrite(SplitTextModeLines(file), false).size());
    });
    return sink == -1 ? 1 : 0;
}
