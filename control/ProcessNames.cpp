/*
 * Compares process names by reducing the snapshot's entry to a key and upper-casing the wanted
 * name. Counting and matching share that key, so both agree on what names a program.
 */
#include "control/ProcessNames.h"

#include <cctype>

namespace {

std::string UpperCased(std::string text) {
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string ProcessNameKey(const std::string &exeField, bool win9xFamily) {
    std::string name = exeField;
    if (win9xFamily) {
        std::string::size_type slash = name.rfind('\\');
        // "C:\Brim\bin\Brimvault.exe" becomes "Brimvault.exe"; a name without a backslash stays
        // whole.
        if (slash != std::string::npos) name.erase(0, slash + 1);
    }
    return UpperCased(name);
}

bool ProcessNameMatches(const std::string &exeField, const std::string &wanted, bool win9xFamily) {
    return ProcessNameKey(exeField, win9xFamily) == UpperCased(wanted);
}

int CountNamedProcesses(const std::vector<std::string> &exeFields, const std::string &wanted,
                        bool win9xFamily, int limit) {
    const std::string key = UpperCased(wanted);
    int found = 0;
    for (const std::string &field : exeFields) {
        if (ProcessNameKey(field, win9xFamily) != key) continue;
        // With a limit of 0 this never holds, since found is at least 1 here, so the whole list is
        // counted.
        if (++found == limit) break;
    }
    return found;
}

bool NamedProcessCountReached(const std::vector<std::string> &exeFields, const std::string &wanted, int count,
                              bool win9xFamily) {
    if (count <= 0) return false;
    // The count doubles as the limit: for 2, the walk ends at the second match.
    return CountNamedProcesses(exeFields, wanted, win9xFamily, count) >= count;
}
