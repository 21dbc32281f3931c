/*
 * Version numbers become platform names, and paths and commands are cut down, by plain string work
 * that keeps no state between calls. The browser rule lowers the command first, so its searches
 * ignore letter case and its result comes out in lower case. A helper finds where the program's
 * name ends; a drive colon or an opening quote then decides where the path starts.
 */
#include "config/PlatformRules.h"

namespace {

// Platform identifiers of the version record.
const unsigned long kPlatformWin32s = 0;
const unsigned long kPlatformWindows = 1;
const unsigned long kPlatformNT = 2;

std::string AsciiLower(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The end is tested first, so text[at] is read only inside the text; at must not exceed its size.
bool EndsName(const std::string &text, size_t at) {
    return at == text.size() || text[at] == '"' || text[at] == ' ' || text[at] == '\t';
}

// Where the first ".exe" that ends a name ends; npos when there is none.
size_t EndOfFirstExe(const std::string &lower) {
    // After a rejected match the search resumes one character on: in "c:\x.exec\b.exe" the match
    // at 4 is followed by "c", the one at 11 by the end, so 15 is returned.
    for (size_t at = lower.find(".exe"); at != std::string::npos; at = lower.find(".exe", at + 1)) {
        if (EndsName(lower, at + 4)) return at + 4;
    }
    return std::string::npos;
}

}  // namespace

bool PlatformNameFor(unsigned long platformId, unsigned long major, unsigned long minor, std::string &name) {
    if (platformId == kPlatformWin32s) {
        name = "Win32";
        return true;
    }
    if (platformId == kPlatformWindows && major == 4) {
        // At most one of these tests matches; any other minor number leaves name untouched and
        // returns false.
        if (minor == 0) name = "Windows95";
        if (minor == 10) name = "Windows98";
        if (minor == 90) name = "WindowsME";
        return minor == 0 || minor == 10 || minor == 90;
    }
    if (platformId == kPlatformNT) {
        if (major <= 4) {
            name = "WindowsNT";
            return true;
        }
        if (major == 5 && minor == 0) {
            name = "Windows2000";
            return true;
        }
        if (major == 5 && minor == 1) {
            name = "WindowsXP";
            return true;
        }
    }
    return false;
}

bool IsWindows9xFamilyName(const std::string &platformName) {
    return platformName == "Windows95" || platformName == "Windows98" || platformName == "WindowsME" ||
           platformName == "Win32";
}

std::string TextAfterLastBackslash(const std::string &path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TextBeforeLastBackslash(const std::string &path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

std::string BrowserPathFromCommand(const std::string &command) {
    const std::string lower = AsciiLower(command);
    const size_t exeEnd = EndOfFirstExe(lower);

    const size_t colon = lower.find(':');
    // A colon at 1 or later keeps colon - 1 from wrapping, and exeEnd > colon + 4 puts the whole
    // ".exe" after it. For c:\b.exe in double quotes, colon is 2 and exeEnd 9, so 8 characters are
    // taken from 1.
    if (colon != std::string::npos && colon >= 1 && exeEnd != std::string::npos && exeEnd > colon + 4) {
        return lower.substr(colon - 1, exeEnd - (colon - 1));
    }

    size_t start = 0;
    while (start < lower.size() && (lower[start] == ' ' || lower[start] == '\t')) ++start;
    if (start < lower.size() && lower[start] == '"') {
        const size_t close = lower.find('"', start + 1);
        if (close != std::string::npos) return lower.substr(start + 1, close - start - 1);
        // An opening quote that is never closed ends the search here, even if an ".exe" was found.
        return std::string();
    }
    if (exeEnd != std::string::npos) return lower.substr(start, exeEnd - start);
    return std::string();
}
