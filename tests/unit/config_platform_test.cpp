// Platform naming, install paths and the default browser, under Wine for
// real: version settings of the prefix, program copies in real folders, and
// registry values written under a private key.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "config/Platform.h"
#include "config/PlatformRules.h"
#include "tests/harness/Harness.h"

namespace {

using harness::ScratchFolder;

// ---- The probe: a copy of a small program that prints what it sees. ----

std::string ProbeProgram() { return GetOwnDirectory() + "\\probes\\bv_config_probe.exe"; }

// Runs a program and returns its key=value output lines as a map; an entry
// "error" when it could not run.
std::map<std::string, std::string> RunProbe(const std::string &program) {
    std::map<std::string, std::string> result;
    // TRUE makes the pipe handles inheritable; the child can write to the pipe only through an
    // inherited handle.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    // Callers look up the keys they expect, so after an error those read as empty strings and the
    // checks fail.
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return {{"error", "pipe"}};
    // The child needs only the write end, so the read end is taken out of the inheritance again.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    // Error output goes into the same pipe, so a line with '=' printed there ends up in the map as
    // well.
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    // The quotes keep a path with blanks, such as "bin dir\tray probe.exe", together as the first
    // argument. The text is a string of its own because CreateProcessA takes a pointer to writable
    // memory.
    std::string commandLine = "\"" + program + "\"";
    const BOOL started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    // This must come before the reading: ReadFile reports the end of the pipe only once every
    // write handle is closed, and with this one open the loop below would wait forever.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return {{"error", "start " + std::to_string(GetLastError())}};
    }
    std::string output;
    char buffer[1024];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0) output.append(buffer, got);
    CloseHandle(readEnd);
    // Waiting comes after reading. A child whose output fills the pipe blocks until someone reads,
    // so waiting first could leave both sides stuck. Callers may also count on the program having
    // ended when this function returns.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // The last line may lack its line end. For "a=1\r\nb=2", 8 bytes long, the first line ends
        // at 4 and the second starts at 5; no further '\n' is found, so end becomes 8, start
        // becomes 9 and the loop stops.
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t equals = line.find('=');
        // Cut at the first '=', so values may contain more of them. Lines without one are skipped,
        // and a repeated key keeps its last value.
        if (equals != std::string::npos) result[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 1;
    }
    return result;
}

// Wine reads the Windows version for a program from its own entry under
// AppDefaults when a process starts; the entry is removed again afterwards.
class ScopedWineVersionFor {
public:
    // The entry is named after the program's file name, so it affects only programs called that.
    // Ok() is true only when both the key and its value were written; callers check it before they
    // start the program.
    ScopedWineVersionFor(const std::string &exeName, const std::string &version)
        : keyPath_("Software\\Wine\\AppDefaults\\" + exeName) {
        HKEY key = nullptr;
        ok_ = RegCreateKeyExA(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr) == ERROR_SUCCESS;
        if (ok_) {
            // The size of a registry text counts its closing zero, hence the added 1.
            ok_ = RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE *>(version.c_str()),
                                 static_cast<DWORD>(version.size() + 1)) == ERROR_SUCCESS;
            RegCloseKey(key);
        }
    }
    // Runs even when the constructor only got as far as creating the key, so a half-made entry
    // goes away too.
    ~ScopedWineVersionFor() { RegDeleteKeyA(HKEY_CURRENT_USER, keyPath_.c_str()); }
    // A copy would delete the same key in its destructor while the other object still relies on
    // it.
    ScopedWineVersionFor(const ScopedWineVersionFor &) = delete;
    ScopedWineVersionFor &operator=(const ScopedWineVersionFor &) = delete;
    bool Ok() const { return ok_; }

private:
    std::string keyPath_;
    bool ok_ = false;
};

TEST(ConfigPlatformTest, NamesEveryVersionThePrefixCanBeSetTo) {
    struct Case {
        const char *version;
        const char *platformName;
        const char *windows9xFamily;
    };
    const Case cases[] = {
        {"win95", "Windows95", "1"},   {"win98", "Windows98", "1"},
        {"winme", "WindowsME", "1"},   {"nt40", "WindowsNT", "0"},
        {"win2k", "Windows2000", "0"}, {"winxp", "WindowsXP", "0"},
        {"win2003", "", "0"},          {"win7", "", "0"},
    };
    ScratchFolder folder;
    // The process id keeps test runs at the same time from sharing a Wine entry, and keeps this
    // test away from the settings of other programs.
    const std::string exeName = "bv_config_probe_" + std::to_string(GetCurrentProcessId()) + ".exe";
    const std::string copy = folder.At(exeName);
    ASSERT_TRUE(CopyFileA(ProbeProgram().c_str(), copy.c_str(), FALSE)) << ProbeProgram();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        // Lives for one pass of the loop: the entry is there before the probe starts and is gone
        // before the next version is set.
        ScopedWineVersionFor version(exeName, c.version);
        ASSERT_TRUE(version.Ok());
        auto seen = RunProbe(copy);
        // Also tells a failed run from a version without a name: a key missing from the map reads
        // as "", which is just what the win2003 and win7 rows expect as platform name.
        EXPECT_EQ(seen["detected"], "1");
        EXPECT_EQ(seen["platformName"], c.platformName);
        EXPECT_EQ(seen["windows9xFamily"], c.windows9xFamily);
    }
}

// The program's own folder and home, and the web console test on that home,
// for a program deep in folders with blanks and for one at a drive's root.
TEST(ConfigPlatformTest, OwnPathsAndHome) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.MakeFolder("Program Files"));
    ASSERT_TRUE(folder.MakeFolder("Program Files\\Brimvault Home"));
    ASSERT_TRUE(folder.MakeFolder("Program Files\\Brimvault Home\\bin dir"));
    for (const char *part : {"apache", "php", "htmlgui"})
        ASSERT_TRUE(folder.MakeFolder(std::string("Program Files\\Brimvault Home\\") + part));
    const std::string home = folder.At("Program Files\\Brimvault Home");
    // Two levels below the home: the program's folder is "bin dir" and its home is the folder
    // above that.
    const std::string deep = home + "\\bin dir\\tray probe.exe";
    const std::string rootName = "bv_config_probe_" + std::to_string(GetCurrentProcessId()) + ".exe";
    // At the root there is no folder above, so the program's folder and its home are both "C:",
    // without a backslash.
    const std::string root = "C:\\" + rootName;

    struct Case {
        const char *name;
        std::string program, exeName, ownDirectory, homeDirectory, webConsole;
    };
    const Case cases[] = {
        {"folders with blanks", deep, "tray probe.exe", home + "\\bin dir", home, "1"},
        {"root of drive C", root, rootName, "C:", "C:", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CopyFileA(ProbeProgram().c_str(), c.program.c_str(), FALSE));
        auto seen = RunProbe(c.program);
        // RunProbe has waited for the process to end, so the file is no longer in use. Deleting it
        // before the checks matters for the copy at the root of C, which lies outside the scratch
        // folder.
        DeleteFileA(c.program.c_str());
        EXPECT_EQ(seen["exeName"], c.exeName);
        EXPECT_EQ(seen["ownDirectory"], c.ownDirectory);
        EXPECT_EQ(seen["homeDirectory"], c.homeDirectory);
        EXPECT_EQ(seen["webConsoleInstalled"], c.webConsole);
    }
}

// FileExists is true for folders as well, so it answers whether anything is there at all; only
// DirectoryExists tells the two apart. The empty path and a path below a plain file count as
// missing in both.
TEST(ConfigPlatformTest, FileAndDirectoryTests) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.WriteFile("a file", "x"));
    ASSERT_TRUE(folder.MakeFolder("a folder"));
    struct Case {
        std::string path;
        bool file, directory;
    };
    const Case cases[] = {
        {folder.At("a file"), true, false},
        {folder.At("a folder"), true, true},
        {folder.Path(), true, true},
        {folder.At("missing"), false, false},
        {folder.At("missing\\below"), false, false},
        {folder.At("a file\\below"), false, false},
        {"", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileExists(c.path), c.file);
        EXPECT_EQ(DirectoryExists(c.path), c.directory);
    }
}

// Each of the three names must exist as a folder. The rows with a file of that name show that a
// test for mere existence would not do.
TEST(ConfigPlatformTest, WebConsoleNeedsAllThreeFolders) {
    struct Case {
        const char *name;
        const char *missing;  // this part is absent
        const char *asFile;   // this part is a file
        bool installed;
    };
    const Case cases[] = {
        {"all three", nullptr, nullptr, true},
        {"no apache", "apache", nullptr, false},
        {"no php", "php", nullptr, false},
        {"no htmlgui", "htmlgui", nullptr, false},
        {"apache a file", nullptr, "apache", false},
        {"php a file", nullptr, "php", false},
        {"htmlgui a file", nullptr, "htmlgui", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder home;
        for (const char *part : {"apache", "php", "htmlgui"}) {
            // Held as a std::string so that the comparisons below go by content; two char pointers
            // would be compared by address. The null checks come first because a std::string must
            // not be compared with a null pointer.
            const std::string name = part;
            if (c.missing && name == c.missing) continue;
            if (c.asFile && name == c.asFile) {
                ASSERT_TRUE(home.WriteFile(name, ""));
            } else {
                ASSERT_TRUE(home.MakeFolder(name));
            }
        }
        EXPECT_EQ(IsWebConsoleInstalled(home.Path()), c.installed);
    }
}

// ---- The default browser, from registry values under a private root. ----

void DeleteKeyTree(HKEY parent, const std::string &name) {
    // RegDeleteKeyA does not delete a key that still has subkeys, so the children go first, by
    // recursion.
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        // Room for the longest key name, 255 characters, and the closing zero.
        char child[256];
        for (;;) {
            // Set again on each pass, because the call replaces it with the length of the name it
            // found; a longer name after a short one would then not fit.
            DWORD length = sizeof(child);
            // The index stays 0: each deleted child moves the rest up, and counting upwards would
            // skip every second one.
            if (RegEnumKeyExA(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            DeleteKeyTree(key, child);
        }
        RegCloseKey(key);
    }
    // Reached as well when the key could not be opened. The result is ignored, since the key need
    // not exist, as when PrivateRoot clears its path before first use.
    RegDeleteKeyA(parent, name.c_str());
}

// A key of its own under HKCU that stands for HKEY_LOCAL_MACHINE.
class PrivateRoot {
public:
    PrivateRoot() : path_("Software\\BrimvaultConfigTests " + std::to_string(GetCurrentProcessId())) {
        // Process ids come round again, so keys left by an earlier run that was broken off could
        // otherwise appear in this one.
        DeleteKeyTree(HKEY_CURRENT_USER, path_);
        RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                        nullptr);
    }
    ~PrivateRoot() {
        // The handle is closed before its key is deleted; it is null when the key could not be
        // created, which the test checks through Get().
        if (key_) RegCloseKey(key_);
        DeleteKeyTree(HKEY_CURRENT_USER, path_);
    }
    PrivateRoot(const PrivateRoot &) = delete;
    PrivateRoot &operator=(const PrivateRoot &) = delete;
    HKEY Get() const { return key_; }

    // Creates the key; sets its default value unless type is REG_NONE.
    bool Put(const std::string &subkey, DWORD type, const std::string &data) const {
        HKEY key = nullptr;
        // Creates the missing levels of the path too, so a single call is enough for
        // "SOFTWARE\Classes\http\shell\open\command".
        if (RegCreateKeyExA(key_, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return false;
        LONG status = ERROR_SUCCESS;
        if (type != REG_NONE) {
            // The null name stands for the key's default value. A REG_DWORD takes the first 4
            // bytes of data, so data must hold at least that many, as "abcd" does; other types are
            // written with their closing zero.
            status = RegSetValueExA(key, nullptr, 0, type, reinterpret_cast<const BYTE *>(data.c_str()),
                                    static_cast<DWORD>(type == REG_DWORD ? 4 : data.size() + 1));
        }
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }

private:
    std::string path_;
    HKEY key_ = nullptr;
};

// Relative to the root key, so the same path serves under the private root and under
// HKEY_LOCAL_MACHINE.
const char kHttp[] = "SOFTWARE\\Classes\\http\\shell\\open\\command";
const char kHtmlFile[] = "SOFTWARE\\Classes\\htmlfile\\shell\\open\\command";

// The expected path is worked out at run time because %SystemRoot% depends on the prefix; it is in
// lower case, as the lookup returns it.
std::string Expanded(const char *text) {
    char buffer[1024] = {};
    ExpandEnvironmentStringsA(text, buffer, sizeof(buffer));
    std::string result = buffer;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for letters outside ASCII.
    for (char &ch : result) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    return result;
}

// Whether the http key exists decides, not what it holds: the htmlfile key is used only when the
// http key is missing. An http key with no value, an empty one, a number or too long a text ends
// the search with an empty result.
TEST(ConfigBrowserTest, FindsDefaultBrowserInRegistry) {
    struct Value {
        const char *key;  // nullptr: no key
        DWORD type;       // REG_NONE: the key without a default value
        const char *data;
    };
    struct Case {
        const char *name;
        Value http;
        Value htmlFile;
        const char *expected;
    };
    const Value none = {nullptr, REG_NONE, ""};
    // This string and the next must outlive the table, because a Case keeps only the pointers from
    // c_str().
    const std::string expanded = Expanded("%SystemRoot%\\system32\\b.exe");
    // 4 characters, 1100 and 7 more make 1111. The expected result is empty, not a path cut short.
    const std::string tooLong = "\"c:\\" + std::string(1100, 'd') + "\\b.exe\"";
    const Case cases[] = {
        {"quoted program with argument",
         {kHttp, REG_SZ, "\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome"},
         none,
         "c:\\program files\\internet explorer\\iexplore.exe"},
        {"upper case",
         {kHttp, REG_SZ, "\"C:\\PROGRAM FILES\\NETSCAPE\\NETSCAPE.EXE\" \"%1\""},
         none,
         "c:\\program files\\netscape\\netscape.exe"},
        {"exe inside a folder name",
         {kHttp, REG_SZ, "\"c:\\tools\\x.exec\\browser.exe\" %1"},
         none,
         "c:\\tools\\x.exec\\browser.exe"},
        {"http key missing, htmlfile key used",
         none,
         {kHtmlFile, REG_SZ, "\"D:\\Web\\Opera.exe\" %1"},
         "d:\\web\\opera.exe"},
        {"http key without value: htmlfile key not tried",
         {kHttp, REG_NONE, ""},
         {kHtmlFile, REG_SZ, "\"D:\\Web\\Opera.exe\" %1"},
         ""},
        {"http key with empty value", {kHttp, REG_SZ, ""}, {kHtmlFile, REG_SZ, "\"D:\\Web\\Opera.exe\""}, ""},
        {"http key wins over htmlfile key",
         {kHttp, REG_SZ, "c:\\a.exe"},
         {kHtmlFile, REG_SZ, "d:\\b.exe"},
         "c:\\a.exe"},
        {"neither key", none, none, ""},
        {"no drive letter",
         {kHttp, REG_SZ, "\"\\\\server\\apps\\Browser.exe\" -url \"%1\""},
         none,
         "\\\\server\\apps\\browser.exe"},
        {"no exe", {kHttp, REG_SZ, "\"C:\\Browser\\Browse.com\" %1"}, none, "c:\\browser\\browse.com"},
        {"neither drive letter nor exe", {kHttp, REG_SZ, "winebrowser %1"}, none, ""},
        {"expandable value",
         {kHttp, REG_EXPAND_SZ, "\"%SystemRoot%\\system32\\b.exe\" %1"},
         none,
         expanded.c_str()},
        {"not a text", {kHttp, REG_DWORD, "abcd"}, none, ""},
        {"longer than the buffer", {kHttp, REG_SZ, tooLong.c_str()}, none, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case, so keys from the row before cannot answer for a key that
        // this row leaves out.
        PrivateRoot root;
        ASSERT_NE(root.Get(), nullptr);
        for (const Value &value : {c.http, c.htmlFile}) {
            // A null key creates nothing and lets the lookup go on to htmlfile; REG_NONE creates
            // the key without a value, which stops it there.
            if (value.key) {
                ASSERT_TRUE(root.Put(value.key, value.type, value.data));
            }
        }
        EXPECT_EQ(FindDefaultBrowser(root.Get()), c.expected);
    }
}

// The real lookup reads HKEY_LOCAL_MACHINE: a command of the test's own is
// put there for the moment, and the prefix's own put back.
TEST(ConfigBrowserTest, ReadsLocalMachine) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kHttp, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    BYTE saved[2048] = {};
    DWORD savedSize = sizeof(saved);
    DWORD savedType = REG_NONE;
    const bool hadValue =
        RegQueryValueExA(key, nullptr, nullptr, &savedType, saved, &savedSize) == ERROR_SUCCESS;
    const char command[] = "\"C:\\Program Files\\Test Browser\\Browser.exe\" -url \"%1\"";
    // command is an array, so sizeof counts the closing zero that a registry text needs.
    ASSERT_EQ(
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(command), sizeof(command)),
        ERROR_SUCCESS);

    // Only fetched here; the check waits until the registry has been put back.
    const std::string browser = FindDefaultBrowser();

    if (hadValue) {
        // The saved type and size go back with the bytes, so an expandable text stays expandable.
        RegSetValueExA(key, nullptr, 0, savedType, saved, savedSize);
    } else {
        // There was no value before, so it is removed; an empty text would be a value of its own.
        RegDeleteValueA(key, nullptr);
    }
    RegCloseKey(key);
    EXPECT_EQ(browser, "c:\\program files\\test browser\\browser.exe");
}

}  // namespace
