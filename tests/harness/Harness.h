// Drives the real tray program from outside, as a user would: lays out an
// installation, starts the program, finds its windows, sends tray
// notifications and commands, reads and answers its message boxes, and takes
// screenshots of the display. Runs under Wine beside the program.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace harness {

// Waits until the condition holds or the time is up; true when it held.
bool WaitFor(const std::function<bool()> &condition, DWORD timeoutMs, DWORD pollMs = 50);

// A Unix path as the Windows side sees it (Wine maps / to Z:).
std::string WindowsPathOfUnix(const std::string &unixPath);
std::string EnvironmentValue(const char *name);

bool WriteTextFile(const std::string &path, const std::string &text);
// Reads a whole file, shared for reading, writing and deletion: a test that
// watches a file must not stop the program under test from replacing it.
// False when it cannot be opened; the system's error in *error.
bool ReadSharedFile(const std::string &path, std::string &bytes, DWORD *error = nullptr);
// The same, empty when the file cannot be opened.
std::string ReadTextFile(const std::string &path);
bool MakeDirectories(const std::string &path);
// Removes a file, or a folder with everything in it.
void RemoveTree(const std::string &path);
// The names in a folder, "." and ".." left out, in the order found.
std::vector<std::string> ListFolder(const std::string &folder);

// A folder of the test's own, made afresh and removed with everything in it
// when the test ends.
class ScratchFolder {
public:
    // A new folder with blanks in its name under the user's temp folder.
    ScratchFolder();
    // The folder at that path.
    explicit ScratchFolder(const std::string &path);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::string &Path() const { return path_; }
    std::string At(const std::string &relative) const { return path_ + "\\" + relative; }
    bool MakeFolder(const std::string &relative) const;
    bool WriteFile(const std::string &relative, const std::string &bytes) const;
    // The file's bytes; "<missing>" when it cannot be read.
    std::string ReadFile(const std::string &relative) const;
    // The names in the folder, or in one below it.
    std::vector<std::string> List(const std::string &relative = std::string()) const;

private:
    std::string path_;
};

// What a test's installation holds beside the tray program.
struct InstallOptions {
    bool webConsole = true;  // apache, php and htmlgui with the help index
    std::string parent;      // folder that holds the home; a unique one when empty
    bool standIns = false;   // the engine's stand-in in bin, the web server's in apache
    bool disarmed = false;   // the watchdog starts disarmed: it leaves the engine to the test
    bool popups = true;      // false: web console settings that turn alerts off
    std::string branding;    // the branding file's text (see BrandingFile); none when empty
};

// The branding file around the content of its Branding element.
std::string BrandingFile(const std::string &branding);

// A product installation laid out for one test and removed afterwards, with
// whatever stand-ins of it still run.
class Installation {
public:
    explicit Installation(const std::string &name, const InstallOptions &options = {});
    ~Installation();
    Installation(const Installation &) = delete;
    Installation &operator=(const Installation &) = delete;

    const std::string &Home() const { return home_; }
    std::string TrayExe() const { return home_ + "\\bin\\BrimvaultTray.exe"; }
    // True when everything the options asked for was laid out.
    bool Complete() const { return complete_; }
    bool WriteConf(const std::string &file, const std::string &text) const;
    std::string ReadConf(const std::string &file) const;

private:
    std::string root_;
    std::string home_;
    bool complete_ = false;
};

// A progress file that cannot be read (a folder of that name) starts the
// watchdog disarmed: it leaves the engine, there or not, to the test and
// asks nothing. True when the folder was made.
bool DisarmWatchdog(const Installation &installation);

// One running copy of a program; ended when this is destroyed.
class Process {
public:
    Process() = default;
    ~Process();
    Process(Process &&other) noexcept;
    Process &operator=(Process &&other) noexcept;
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    static Process Start(const std::string &commandLine, const std::string &directory = "");
    bool Started() const { return process_ != nullptr; }
    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_; }
    // True when the process has ended within the time; its code in exitCode.
    bool WaitForExit(DWORD timeoutMs, DWORD *exitCode = nullptr) const;
    void Terminate();

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

Process StartTray(const Installation &installation);
// How long a tray may take to show its windows (it runs at idle priority).
constexpr DWORD kTrayStartTimeoutMs = 40000;

// The ids of the running processes with this file name (letter case ignored).
std::vector<DWORD> ProcessIdsNamed(const std::string &exeName);
int CountProcesses(const std::string &exeName);
// Ends every process of that name and waits until each has gone; true when
// one was ended.
bool KillProcesses(const std::string &exeName);

// The handles a process holds, from the system's handle table (the
// per-process count is not kept under Wine); -1 when it cannot be read.
int HandleCountOf(DWORD processId);
// The threads of a process, from the process snapshot; -1 when it is not found.
int ThreadCountOf(DWORD processId);

// The folder of the tray's per-user message log for a product name: the
// user's local application data, then the name.
std::string MessageLogFolder(const std::string &productName);

// Copies the stand-ins into the installation: the engine into bin, the web
// server into apache.
bool InstallStandIns(const Installation &installation);

// Windows of a process.
HWND FindWindowOf(DWORD processId, const std::string &className, const std::string &title = "");
// The same among the visible windows only: a menu just closed may linger
// hidden beside the one that opens next.
HWND FindVisibleWindowOf(DWORD processId, const std::string &className);
HWND WaitForWindowOf(DWORD processId, const std::string &className, const std::string &title,
                     DWORD timeoutMs);
// The tray's windows, by the names the program gives them.
HWND FindFrame(DWORD processId);       // the hidden main frame
HWND FindTrayWindow(DWORD processId);  // the icon's window
HWND FindPopup(DWORD processId);
HWND FindHistory(DWORD processId);  // Recent Messages
HWND FindAbout(DWORD processId);
// Waits until the finder finds a window of the process; nullptr when the
// time ran out.
HWND WaitForWindow(DWORD processId, const std::function<HWND(DWORD)> &find, DWORD timeoutMs);

// A tray notification as the shell sends it; posted, so a menu that it opens
// does not block the caller.
bool PostTrayNotify(HWND trayWindow, WPARAM iconId, UINT mouseMessage);
// The same, sent: returns the window's answer.
LRESULT SendTrayNotify(HWND trayWindow, WPARAM iconId, UINT mouseMessage);
bool PostCommand(HWND frame, UINT commandId);

struct PopupState {
    bool exists = false;
    bool visible = false;
    RECT rect = {};
    std::string text;
};
PopupState ReadPopup(HWND popup);

// The lines of another process's list box, top first, in the ANSI code page.
std::vector<std::string> ListBoxLines(HWND list);

struct MessageBoxInfo {
    HWND window = nullptr;
    std::string caption;
    std::string text;
    std::vector<int> buttons;  // IDOK, IDCANCEL, IDYES, IDNO ... present in the box
};
std::vector<MessageBoxInfo> FindMessageBoxes(DWORD processId);
bool WaitForMessageBox(DWORD processId, DWORD timeoutMs, MessageBoxInfo *box);
bool PressButton(const MessageBoxInfo &box, int buttonId);

// A 32-bit colour bitmap's format, top row first, as the tests read pixels.
inline BITMAPINFO TopDownRgb32(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A screenshot of the whole display, read from the X server.
class Screenshot {
public:
    // Takes the shot; keeps a PNG copy at pngUnixPath when given.
    static Screenshot Take(const std::string &pngUnixPath = "");
    bool Valid() const { return width_ > 0; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // 0x00RRGGBB
    std::uint32_t Pixel(int x, int y) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgb_;
};

inline std::uint32_t Rgb(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r & 0xFF) << 16) | (static_cast<std::uint32_t>(g & 0xFF) << 8) |
           static_cast<std::uint32_t>(b & 0xFF);
}

// A service of the test's own (a stand-in registered with the service
// manager, demand start); stopped and removed when this is destroyed. One of
// the same name left over from an interrupted run is removed first.
class TestService {
public:
    // program is the binary path's program, quoted here; arguments follow it.
    TestService(const std::string &name, const std::string &program, const std::string &arguments = "")
        : name_(name) {
        manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (manager_ == nullptr) return;
        Remove();
        std::string binaryPath = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
        // A service of this name that an earlier test deleted stays marked
        // for deletion until its process has ended, which takes a while on
        // a loaded machine.
        WaitFor(
            [&] {
                service_ =
                    CreateServiceA(manager_, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                   SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                   binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
                createError_ = service_ != nullptr ? ERROR_SUCCESS : GetLastError();
                return createError_ != ERROR_SERVICE_MARKED_FOR_DELETE;
            },
            30000, 200);
    }
    ~TestService() {
        if (service_ != nullptr) {
            StopAndWait();
            DeleteService(service_);
            CloseServiceHandle(service_);
        }
        if (manager_ != nullptr) CloseServiceHandle(manager_);
    }
    TestService(const TestService &) = delete;
    TestService &operator=(const TestService &) = delete;

    bool Installed() const { return service_ != nullptr; }
    // Why the service could not be made; ERROR_SUCCESS when it was.
    DWORD CreateError() const { return createError_; }
    SC_HANDLE Handle() const { return service_; }

    DWORD State() const {
        SERVICE_STATUS status = {};
        if (!QueryServiceStatus(service_, &status)) return 0;
        return status.dwCurrentState;
    }
    bool WaitForState(DWORD state) const {
        return WaitFor([&] { return State() == state; }, 15000);
    }
    bool StopAndWait() {
        SERVICE_STATUS status = {};
        ControlService(service_, SERVICE_CONTROL_STOP, &status);
        return WaitForState(SERVICE_STOPPED);
    }
    bool SetStartType(DWORD startType) {
        return ChangeServiceConfigA(service_, SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != FALSE;
    }

private:
    // A service of this name left over from an earlier, interrupted run.
    void Remove() {
        SC_HANDLE old = OpenServiceA(manager_, name_.c_str(), SERVICE_ALL_ACCESS);
        if (old == nullptr) return;
        SERVICE_STATUS status = {};
        ControlService(old, SERVICE_CONTROL_STOP, &status);
        WaitFor([&] { return QueryServiceStatus(old, &status) && status.dwCurrentState == SERVICE_STOPPED; },
                15000);
        DeleteService(old);
        CloseServiceHandle(old);
    }

    std::string name_;
    SC_HANDLE manager_ = nullptr;
    SC_HANDLE service_ = nullptr;
    DWORD createError_ = ERROR_SUCCESS;
};

// Runs a Unix shell command and waits for it; true when it exited with 0.
bool RunUnix(const std::string &shellCommand, DWORD timeoutMs = 60000);

}  // namespace harness
