#include "control/UpdateGuard.h"

#include <windows.h>

#include <cstdio>

#include "control/Processes.h"
#include "win/Handles.h"

namespace {

// One line without its line end; the rest of the file when no line end comes.
std::string ReadLine(std::FILE *file) {
    std::string line;
    for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file))
        line.push_back(static_cast<char>(c));
    return line;
}

}  // namespace

UpdateGuardVerdict JudgeInterruptedUpdate(const std::string &home, bool win9xFamily) {
    const std::string path = home + "\\" + kProgressFileName;
    // Any object of that name counts, a directory too: it is then unreadable.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return UpdateGuardVerdict::Proceed;
    // Text mode: "\r\n" reads as "\n". The run-time's streams would do the
    // same at the price of their locale machinery, some 650 KiB of code.
    win::ScopedStdioFile file(std::fopen(path.c_str(), "r"));
    if (!file) return UpdateGuardVerdict::StartDisarmed;
    const std::string first = ReadLine(file.Get());
    const std::string second = ReadLine(file.Get());
    std::string installer = InstallerNameFromProgress(first + "\n" + second);
    if (IsProcessRunning(installer, 1, win9xFamily)) return UpdateGuardVerdict::InstallerRunning;
    return UpdateGuardVerdict::Proceed;
}
