#include "control/UpdateGuard.h"

#include <windows.h>

#include <fstream>
#include <iterator>

#include "control/Processes.h"

UpdateGuardVerdict JudgeInterruptedUpdate(const std::string &home, bool win9xFamily) {
    const std::string path = home + "\\installation-progress.txt";
    // Any object of that name counts, a directory too: it is then unreadable.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return UpdateGuardVerdict::Proceed;
    std::ifstream file(path);  // text mode: "\r\n" reads as "\n"
    if (!file) return UpdateGuardVerdict::StartDisarmed;
    std::string first, second;
    std::getline(file, first);
    std::getline(file, second);
    std::string installer = InstallerNameFromProgress(first + "\n" + second);
    if (IsProcessRunning(installer, 1, win9xFamily)) return UpdateGuardVerdict::InstallerRunning;
    return UpdateGuardVerdict::Proceed;
}
