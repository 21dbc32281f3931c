#include "config/Platform.h"

#include <cstring>

#include "config/PlatformRules.h"
#include "core/ProductState.h"
#include "win/Handles.h"

namespace {

const char kHttpCommandKey[] = "SOFTWARE\\Classes\\http\\shell\\open\\command";
const char kHtmlFileCommandKey[] = "SOFTWARE\\Classes\\htmlfile\\shell\\open\\command";

// The key opened for reading its values; null when it cannot be.
HKEY OpenKeyToRead(HKEY root, const char *path) {
    HKEY key = nullptr;
    return RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS ? key : nullptr;
}

// The default value of an open key as text; empty when it is missing, too
// long or not a string.
std::string ReadDefaultString(HKEY key) {
    char buffer[1024] = {};
    DWORD type = 0;
    DWORD size = sizeof(buffer) - 1;  // room for a terminator the value may lack
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size) !=
        ERROR_SUCCESS)
        return std::string();
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::string();
    buffer[sizeof(buffer) - 1] = '\0';
    std::string value(buffer);
    if (type == REG_EXPAND_SZ && !value.empty()) {
        char expanded[1024] = {};
        const DWORD length = ExpandEnvironmentStringsA(value.c_str(), expanded, sizeof(expanded));
        if (length == 0 || length > sizeof(expanded)) return std::string();
        value = expanded;
    }
    return value;
}

std::string OwnModulePath() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A cut-off path (length == MAX_PATH) would name a wrong folder.
    if (length == 0 || length >= MAX_PATH) return std::string();
    return std::string(path, length);
}

}  // namespace

bool DetectPlatform(ProductState &state) {
    OSVERSIONINFOEXA extended;
    std::memset(&extended, 0, sizeof(extended));
    extended.dwOSVersionInfoSize = sizeof(extended);
    DWORD platformId = 0, major = 0, minor = 0;
    if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&extended))) {
        platformId = extended.dwPlatformId;
        major = extended.dwMajorVersion;
        minor = extended.dwMinorVersion;
    } else {
        // Windows before NT 4 SP6 knows only the basic record.
        OSVERSIONINFOA basic;
        std::memset(&basic, 0, sizeof(basic));
        basic.dwOSVersionInfoSize = sizeof(basic);
        if (!GetVersionExA(&basic)) return false;
        platformId = basic.dwPlatformId;
        major = basic.dwMajorVersion;
        minor = basic.dwMinorVersion;
    }
    std::string name;
    if (PlatformNameFor(platformId, major, minor, name)) state.platformName = name;
    return true;
}

bool DetectPlatform() { return DetectPlatform(productState); }

bool IsWindows9xFamily() { return IsWindows9xFamilyName(productState.platformName); }

std::string GetOwnExeName() { return TextAfterLastBackslash(OwnModulePath()); }

std::string GetOwnDirectory() { return TextBeforeLastBackslash(OwnModulePath()); }

std::string GetHomeDirectory() { return TextBeforeLastBackslash(GetOwnDirectory()); }

bool FileExists(const std::string &path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryExists(const std::string &path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsWebConsoleInstalled(const std::string &homeDir) {
    // All three are looked at every time: parts may be removed while we run.
    const bool apache = DirectoryExists(homeDir + "\\apache");
    const bool php = DirectoryExists(homeDir + "\\php");
    const bool htmlgui = DirectoryExists(homeDir + "\\htmlgui");
    return apache && php && htmlgui;
}

bool IsWebConsoleInstalled() { return IsWebConsoleInstalled(GetHomeDirectory()); }

std::string FindDefaultBrowser(HKEY root) {
    // The HTML file key is a fallback for a missing http key only, not for a
    // key that holds no command.
    win::ScopedRegKey key(OpenKeyToRead(root, kHttpCommandKey));
    if (!key) key.Attach(OpenKeyToRead(root, kHtmlFileCommandKey));
    const std::string command = key ? ReadDefaultString(key.Get()) : std::string();
    if (command.empty()) return std::string();
    return BrowserPathFromCommand(command);
}

std::string FindDefaultBrowser() { return FindDefaultBrowser(HKEY_LOCAL_MACHINE); }
