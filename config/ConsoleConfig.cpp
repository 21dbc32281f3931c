#include "config/ConsoleConfig.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "config/LineForm.h"
#include "config/Platform.h"
#include "core/ProductState.h"
#include "win/Handles.h"

namespace {

enum class ReadOutcome { kRead, kMissing, kUnreadable };

// Reads the file's lines in text mode and hands each to onLine, which returns
// false to stop. The file is read in chunks, never held whole. error, when
// given, takes the system's code of what made the file unreadable.
ReadOutcome ReadLines(const std::string &path, const std::function<bool(const std::string &)> &onLine,
                      DWORD *error = nullptr) {
    win::ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD code = GetLastError();
        if (error != nullptr) *error = code;
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ReadOutcome::kMissing
                                                                            : ReadOutcome::kUnreadable;
    }
    TextModeLineSplitter splitter;
    std::vector<std::string> lines;
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer, sizeof(buffer), &got, nullptr)) {
            if (error != nullptr) *error = GetLastError();
            return ReadOutcome::kUnreadable;
        }
        if (got > 0) splitter.Feed(std::string(buffer, got), lines);
        // The line in progress when the text ends (at the file's end or at a
        // Ctrl-Z) counts like any other.
        const bool last = got == 0 || splitter.Ended();
        if (last) splitter.Finish(lines);
        for (const std::string &line : lines)
            if (!onLine(line)) return ReadOutcome::kRead;
        lines.clear();
        if (last) break;
    }
    return ReadOutcome::kRead;
}

bool WriteAll(HANDLE file, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
        done += wrote;
    }
    return true;
}

// Puts source in target's place in one step. Windows 95, 98 and ME have no
// MoveFileEx: there the old file is moved aside first and put back if the
// move fails. ReplaceFile is not used: where it is made of two renames (the
// old file aside, the new one in, as Wine's is), a crash between the two
// leaves no file at all.
bool ReplaceWith(const std::string &source, const std::string &target, bool targetExists) {
    if (MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
    if (!targetExists) return MoveFileA(source.c_str(), target.c_str()) != FALSE;
    const std::string aside = target + ".old";
    DeleteFileA(aside.c_str());
    if (!MoveFileA(target.c_str(), aside.c_str())) return false;
    if (!MoveFileA(source.c_str(), target.c_str())) {
        MoveFileA(aside.c_str(), target.c_str());
        return false;
    }
    DeleteFileA(aside.c_str());
    return true;
}

// Whether a system error means that files carry no permissions here (the
// Windows 95 family, a volume without them).
bool NoPermissionsHere(DWORD error) {
    return error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_NOT_SUPPORTED;
}

// Gives the new file the old one's permissions, so that it does not take the
// folder's when it takes the old one's place. True when they were carried
// over or there are none to carry; false when the old file's permissions
// cannot be read or the new file cannot take them.
bool CarryPermissions(const std::string &from, const std::string &to) {
    DWORD needed = 0;
    GetFileSecurityA(from.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    const DWORD error = GetLastError();
    if (NoPermissionsHere(error)) return true;
    if (error != ERROR_INSUFFICIENT_BUFFER || needed == 0) return false;
    std::vector<char> descriptor(needed);
    if (!GetFileSecurityA(from.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
        return NoPermissionsHere(GetLastError());
    if (SetFileSecurityA(to.c_str(), DACL_SECURITY_INFORMATION, descriptor.data())) return true;
    return NoPermissionsHere(GetLastError());
}

// The plain form of the rewrite: the file itself emptied and written again.
// A crash in the middle can leave it cut short, but it needs no new file in
// the folder and no right to delete, and shares the file with readers and
// writers that share it with us; the file keeps its attributes and
// permissions. ERROR_SUCCESS, or the system's code of the step that failed.
DWORD RewriteInPlace(const std::string &path, const std::string &bytes) {
    win::ScopedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError();
    // Emptied first, as an open for writing in text mode does: a shorter
    // text leaves nothing of the old one behind.
    if (!SetEndOfFile(file.Get()) || !WriteAll(file.Get(), bytes) || !FlushFileBuffers(file.Get()))
        return GetLastError();
    return ERROR_SUCCESS;
}

// A rewrite's temporary file is named after the file it replaces, with eight
// hex digits and ".tmp" added: "WebConsoleConfiguration.conf.0a1b2c3d.tmp".
// A rewrite cut off by a crash or a kill leaves one behind; the next rewrite
// knows it by that name and removes it, so none pile up.
const size_t kTemporaryDigits = 8;
const char kTemporarySuffix[] = ".tmp";

std::string TemporaryPath(const std::string &path, DWORD value) {
    char digits[kTemporaryDigits + 1] = {};
    wsprintfA(digits, "%08lx", static_cast<unsigned long>(value));
    return path + "." + digits + kTemporarySuffix;
}

bool IsTemporaryOf(const std::string &name, const std::string &targetName) {
    const size_t suffixLength = sizeof(kTemporarySuffix) - 1;
    if (name.size() != targetName.size() + 1 + kTemporaryDigits + suffixLength) return false;
    if (name.compare(0, targetName.size(), targetName) != 0 || name[targetName.size()] != '.') return false;
    for (size_t i = targetName.size() + 1; i < targetName.size() + 1 + kTemporaryDigits; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return name.compare(name.size() - suffixLength, suffixLength, kTemporarySuffix) == 0;
}

// Removes what earlier rewrites of path left behind. One that another
// rewrite is writing right now is held open without sharing and stays.
void RemoveLeftoverTemporaries(const std::string &path) {
    const size_t slash = path.rfind('\\');
    const std::string folder = path.substr(0, slash);
    const std::string targetName = path.substr(slash + 1);
    std::vector<std::string> leftovers;
    WIN32_FIND_DATAA found;
    win::ScopedFindHandle search(FindFirstFileA((path + ".*" + kTemporarySuffix).c_str(), &found));
    if (!search) return;
    do {
        // The pattern also matches short names: only our own long names count.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            IsTemporaryOf(found.cFileName, targetName))
            leftovers.push_back(folder + "\\" + found.cFileName);
    } while (FindNextFileA(search.Get(), &found));
    for (const std::string &leftover : leftovers) DeleteFileA(leftover.c_str());
}

// Writes bytes to a new temporary file beside path, with the given
// attributes; empty name on failure, and then no temporary file remains.
std::string WriteTemporaryFile(const std::string &path, const std::string &bytes, DWORD attributes) {
    static DWORD serial = 0;
    DWORD value = GetCurrentProcessId() * 0x9E3779B1u ^ GetTickCount() ^ ++serial;
    for (int attempt = 0; attempt < 16; ++attempt, ++value) {
        const std::string name = TemporaryPath(path, value);
        bool written = false;
        {
            win::ScopedHandle file(
                CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr));
            if (!file) {
                if (GetLastError() == ERROR_FILE_EXISTS) continue;
                return std::string();
            }
            // Flushed before it takes the old file's place, so a crash leaves
            // one whole file or the other.
            written = WriteAll(file.Get(), bytes) && FlushFileBuffers(file.Get());
        }
        if (written) return name;
        DeleteFileA(name.c_str());
        return std::string();
    }
    return std::string();
}

}  // namespace

std::string ConsoleConfigPath(const std::string &homeDir) {
    return homeDir + "\\conf\\WebConsoleConfiguration.conf";
}

void ReadConsoleSettings(const std::string &homeDir, ProductState &state,
                         const std::function<bool()> &timeUp) {
    ConsoleSettings settings{state.consolePort, state.consoleProtocol, state.httpsPort};
    ReadLines(ConsoleConfigPath(homeDir), [&](const std::string &line) {
        ApplyConsoleSettingLine(line, settings);
        return !timeUp();
    });
    state.consolePort = settings.consolePort;
    state.consoleProtocol = settings.consoleProtocol;
    state.httpsPort = settings.httpsPort;
}

void ReadConsoleSettings() {
    // A file on a slow share must not hold up start-up for long.
    const DWORD start = GetTickCount();
    ReadConsoleSettings(GetHomeDirectory(), productState, [start] { return GetTickCount() - start > 10000; });
}

bool ReadAlertsSetting(const std::string &homeDir) {
    std::vector<std::string> lines;
    ReadLines(ConsoleConfigPath(homeDir), [&](const std::string &line) {
        lines.push_back(line);
        return true;
    });
    return AlertsEnabledFromLines(lines);
}

bool ReadAlertsSetting() { return ReadAlertsSetting(GetHomeDirectory()); }

bool WriteAlertsSetting(const std::string &homeDir, bool on, unsigned long *error) {
    DWORD ignored = ERROR_SUCCESS;
    DWORD &why = error != nullptr ? *error : ignored;
    why = ERROR_SUCCESS;
    const std::string path = ConsoleConfigPath(homeDir);
    RemoveLeftoverTemporaries(path);
    std::vector<std::string> lines;
    const ReadOutcome outcome = ReadLines(
        path,
        [&](const std::string &line) {
            lines.push_back(line);
            return true;
        },
        &why);
    // A file we cannot read would lose every other setting if written anew.
    if (outcome == ReadOutcome::kUnreadable) return false;
    why = ERROR_SUCCESS;
    const bool exists = outcome == ReadOutcome::kRead;
    // The attributes that the new file takes over from the old one.
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (exists) {
        const DWORD found = GetFileAttributesA(path.c_str());
        if (found == INVALID_FILE_ATTRIBUTES) {
            why = GetLastError();
            return false;
        }
        if ((found & FILE_ATTRIBUTE_READONLY) != 0) {
            why = ERROR_ACCESS_DENIED;
            return false;
        }
        const DWORD kept = found & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (kept != 0) attributes = kept;
    }

    const std::string bytes = BuildAlertsRewrite(lines, on);
    // Crash-safe where it can be: the new text whole beside the old, with
    // the old one's attributes and permissions, then put in its place in one
    // step.
    const std::string temporary = WriteTemporaryFile(path, bytes, attributes);
    if (!temporary.empty()) {
        if ((!exists || CarryPermissions(path, temporary)) && ReplaceWith(temporary, path, exists))
            return true;
        DeleteFileA(temporary.c_str());
    }
    // No new file can stand beside the old one (a folder we may not create
    // files in, a path too long for the temporary name), it cannot take the
    // old one's permissions, or it cannot take its place (another program
    // holds the file open): the file is rewritten where it stands.
    why = RewriteInPlace(path, bytes);
    return why == ERROR_SUCCESS;
}

bool WriteAlertsSetting(bool on, unsigned long *error) {
    return WriteAlertsSetting(GetHomeDirectory(), on, error);
}
