/*
 * Lets a test process drive the tray program from outside, under Wine as well. An Installation
 * lays out a home folder on disk, StartTray runs the copied program from it, and the window
 * finders locate that process's windows by id, class and title so that commands, notifications and
 * button presses can be sent to them. What the program did is read back from files, window text,
 * process snapshots and screen pixels, mostly by polling through WaitFor. The Installation has to
 * outlive the tray started from it, because its destructor deletes the folder. Failures come back
 * as false, -1, null or placeholder values, so the test decides what they mean.
 */
#include "tests/harness/Harness.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <utility>

#include "alerts/HistoryWnd.h"
#include "alerts/MsgWnd.h"
#include "control/UpdateGuard.h"
#include "res/resource.h"
#include "tray/SystemTray.h"

namespace harness {

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last sleep.
bool WaitFor(const std::function<bool()> &condition, DWORD timeoutMs, DWORD pollMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
        // 0x10 it gives 32 ms.
        if (GetTickCount() - start >= timeoutMs) return false;
        // The program under test is another process: there is nothing to
        // wait on but time.
        Sleep(pollMs);
    }
}

// Wine shows the Unix root as drive Z:, so "/tmp/a.rc" becomes "Z:\tmp\a.rc". Text without a
// leading slash, empty text included, comes back unchanged.
std::string WindowsPathOfUnix(const std::string &unixPath) {
    if (unixPath.empty() || unixPath[0] != '/') return unixPath;
    std::string path = "Z:" + unixPath;
    for (char &c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string EnvironmentValue(const char *name) {
    char buffer[4096] = {};
    DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    // On success the length leaves out the terminator; for a value that does not fit it is the
    // size needed, which is at least the buffer size. Unset, empty and oversized variables
    // therefore all give an empty string.
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

bool WriteTextFile(const std::string &path, const std::string &text) {
    // Binary mode keeps the line ends as given; text mode would turn "\r\n" into "\r\r\n" and byte
    // comparisons would fail.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// The result tells whether the file could be opened: an empty file gives true and no bytes. On
// false, the optional error receives the Windows error code.
bool ReadSharedFile(const std::string &path, std::string &bytes, DWORD *error) {
    bytes.clear();
    // Sharing read, write and delete lets the program go on writing, renaming or replacing the
    // file while a test has it open. A narrower share mode could make the program's own file calls
    // fail.
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error != nullptr) *error = GetLastError();
        return false;
    }
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return true;
}

std::string ReadTextFile(const std::string &path) {
    std::string text;
    ReadSharedFile(path, text);
    return text;
}

bool MakeDirectories(const std::string &path) {
    // Starting at 3 steps over the drive prefix. For "C:\a\b" the loop creates "C:\a" at i = 4 and
    // "C:\a\b" at i = 6, the end of the path; levels that exist already are accepted.
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            std::string part = path.substr(0, i);
            if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                return false;
        }
    }
    return true;
}

// Reports nothing: a caller that needs the path gone has to check for itself, as the Installation
// destructor does.
void RemoveTree(const std::string &path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    // Read-only entries would refuse to go.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Uses the attributes read before the reset above.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteFileA(path.c_str());
        return;
    }
    // Windows removes only empty folders, so the contents go first. ListFolder has closed its
    // search handle by the time it returns; an open one could keep the folder from going.
    for (const std::string &name : ListFolder(path)) RemoveTree(path + "\\" + name);
    RemoveDirectoryA(path.c_str());
}

// A folder that is missing or cannot be searched gives an empty list, the same as an empty folder.
// Names come in the order the file system returns them, without their path.
std::vector<std::string> ListFolder(const std::string &folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

ScratchFolder::ScratchFolder() {
    static int counter = 0;
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string base = temp;
    // GetTempPathA ends its answer with a backslash, and the next line adds one of its own.
    if (!base.empty() && base.back() == '\\') base.pop_back();
    path_ = base + "\\bv scratch " + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    // Process ids are reused, so an earlier run may have left a folder of the same name.
    RemoveTree(path_);
    CreateDirectoryA(path_.c_str(), nullptr);
}

// Whatever stands at the given path is deleted first. The parent folder must exist, since only the
// last level is created.
ScratchFolder::ScratchFolder(const std::string &path) : path_(path) {
    RemoveTree(path_);
    CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

bool ScratchFolder::MakeFolder(const std::string &relative) const {
    return CreateDirectoryA(At(relative).c_str(), nullptr) != FALSE;
}

bool ScratchFolder::WriteFile(const std::string &relative, const std::string &bytes) const {
    return WriteTextFile(At(relative), bytes);
}

std::string ScratchFolder::ReadFile(const std::string &relative) const {
    std::string bytes;
    // The marker lets a test tell a file it cannot open from an empty one.
    return ReadSharedFile(At(relative), bytes) ? bytes : "<missing>";
}

std::vector<std::string> ScratchFolder::List(const std::string &relative) const {
    return ListFolder(relative.empty() ? path_ : At(relative));
}

std::string BrandingFile(const std::string &branding) {
    return "<Brimvault><Branding>" + branding + "</Branding></Brimvault>\n";
}

Installation::Installation(const std::string &name, const InstallOptions &options) {
    static int counter = 0;
    root_ = options.parent.empty()
                ? "C:\\bvtest\\" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter)
                : options.parent;
    home_ = root_ + "\\" + name;
    // Only this home is cleared, not the root, so that several installations can share one parent
    // folder.
    RemoveTree(home_);
    MakeDirectories(home_ + "\\bin");
    MakeDirectories(home_ + "\\conf");
    if (options.webConsole) {
        MakeDirectories(home_ + "\\apache");
        MakeDirectories(home_ + "\\php");
        MakeDirectories(home_ + "\\htmlgui\\help");
        WriteTextFile(home_ + "\\htmlgui\\help\\index.html", "<html><body>Help</body></html>\n");
    }
    std::string tray = WindowsPathOfUnix(EnvironmentValue("BV_TRAY_EXE"));
    complete_ = CopyFileA(tray.c_str(), TrayExe().c_str(), FALSE) != FALSE;
    // The call stands left of && so that it runs even when an earlier step has failed. The steps
    // below follow the same pattern.
    if (options.standIns) complete_ = InstallStandIns(*this) && complete_;
    if (options.disarmed) complete_ = DisarmWatchdog(*this) && complete_;
    if (!options.branding.empty())
        complete_ = WriteConf("BVTrayBranding.conf", options.branding) && complete_;
    if (!options.popups)
        complete_ =
            WriteConf("WebConsoleConfiguration.conf", "webconsoleport=6060\r\nIPCAlerts=0\r\n") && complete_;
}

Installation::~Installation() {
    // Stand-ins that the program started may still run from the folder.
    KillProcesses("Brimvault.exe");
    KillProcesses("Apache.exe");
    // A process that has just ended can hold its folder a moment longer on a
    // busy machine: what stays is tried again, and named if it will not go.
    const bool removed = WaitFor(
        [&] {
            RemoveTree(home_);
            return GetFileAttributesA(home_.c_str()) == INVALID_FILE_ATTRIBUTES;
        },
        10000, 100);
    if (!removed) {
        std::string left;
        for (const std::string &name : ListFolder(home_)) left += " " + name;
        std::fprintf(stderr, "the home %s could not be removed; left in it:%s\n", home_.c_str(),
                     left.c_str());
    }
    // Windows refuses to remove a folder that is not empty, so a parent shared with another
    // installation stays.
    if (root_ != home_) RemoveDirectoryA(root_.c_str());
}

bool Installation::WriteConf(const std::string &file, const std::string &text) const {
    return WriteTextFile(home_ + "\\conf\\" + file, text);
}

std::string Installation::ReadConf(const std::string &file) const {
    return ReadTextFile(home_ + "\\conf\\" + file);
}

// Puts a folder where the progress file would be, so that no ordinary file can be created under
// that name. The home must exist already, and a second call returns false because the name is
// taken.
bool DisarmWatchdog(const Installation &installation) {
    return CreateDirectoryA((installation.Home() + "\\" + kProgressFileName).c_str(), nullptr) != FALSE;
}

Process::~Process() { Terminate(); }

// The source is left with a null handle, so its destructor does nothing. Otherwise it would end
// the process that the new object has just taken over.
Process::Process(Process &&other) noexcept
    : process_(std::exchange(other.process_, nullptr)), id_(std::exchange(other.id_, 0)) {}

Process &Process::operator=(Process &&other) noexcept {
    // Without this check, assigning an object to itself would end its own process. Any process
    // held before a real assignment is ended first.
    if (this != &other) {
        Terminate();
        process_ = std::exchange(other.process_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

// On failure the result holds no process: WaitForExit then returns false and Terminate does
// nothing.
Process Process::Start(const std::string &commandLine, const std::string &directory) {
    Process result;
    // The program and whatever it starts write nowhere: a stray child that
    // held the test run's output open would keep CTest waiting.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    // The handle must be inheritable, and handle inheritance must be on in CreateProcessA, for the
    // child to use it as its standard streams. If NUL cannot be opened, the child starts without
    // either.
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (nul != INVALID_HANDLE_VALUE) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    }
    PROCESS_INFORMATION info = {};
    // CreateProcessA takes a writable command line and may change it, so it gets a copy.
    std::string line = commandLine;
    BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, nul != INVALID_HANDLE_VALUE, 0,
                                  nullptr, directory.empty() ? nullptr : directory.c_str(), &startup, &info);
    // The child has its own inherited copy by now; this closes only ours.
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!started) return result;
    CloseHandle(info.hThread);
    result.process_ = info.hProcess;
    result.id_ = info.dwProcessId;
    return result;
}

// False covers both a timeout and an object without a process. The exit code is written only after
// the process has ended.
bool Process::WaitForExit(DWORD timeoutMs, DWORD *exitCode) const {
    if (process_ == nullptr || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
    if (exitCode != nullptr) GetExitCodeProcess(process_, exitCode);
    return true;
}

void Process::Terminate() {
    if (process_ == nullptr) return;
    // This fails for a process that has already ended, which does no harm: the wait below then
    // returns at once.
    TerminateProcess(process_, 1);
    // Under load Wine may take seconds to end a process; the next test must
    // not meet it still holding the tray's single-copy lock.
    WaitForSingleObject(process_, 30000);
    CloseHandle(process_);
    process_ = nullptr;
    id_ = 0;
}

Process StartTray(const Installation &installation) {
    // The quotes keep a path with spaces together, because CreateProcessA gets no separate program
    // name and takes it from the command line.
    return Process::Start("\"" + installation.TrayExe() + "\"", installation.Home() + "\\bin");
}

namespace {

// Calls visit for each process of a snapshot until it answers false.
void VisitProcesses(const std::function<bool(const PROCESSENTRY32 &)> &visit) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32 entry = {};
    // Process32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more && visit(entry);
         more = Process32Next(snapshot, &entry)) {
    }
    CloseHandle(snapshot);
}

}  // namespace

std::vector<DWORD> ProcessIdsNamed(const std::string &exeName) {
    std::vector<DWORD> ids;
    VisitProcesses([&](const PROCESSENTRY32 &entry) {
        // Compares without regard to case, as Windows file names do. The ids come from a snapshot,
        // so a process may have ended by the time its id is used.
        if (lstrcmpiA(entry.szExeFile, exeName.c_str()) == 0) ids.push_back(entry.th32ProcessID);
        return true;
    });
    return ids;
}

int CountProcesses(const std::string &exeName) { return static_cast<int>(ProcessIdsNamed(exeName).size()); }

// True when at least one process was ended. Those that cannot be opened, for example because they
// have just gone, are passed over.
bool KillProcesses(const std::string &exeName) {
    bool killed = false;
    for (DWORD id : ProcessIdsNamed(exeName)) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        if (process == nullptr) continue;
        // The call stands left of || so that later processes are ended too, once killed is true.
        killed = TerminateProcess(process, 1) != FALSE || killed;
        WaitForSingleObject(process, 30000);
        CloseHandle(process);
    }
    return killed;
}

// Counts the entries with this process id in the system-wide handle table. Returns -1 when the
// query is missing or fails, and 0 when no entry matches.
int HandleCountOf(DWORD processId) {
    // Laid over the raw bytes the system returns, so the order and size of the fields must not
    // change.
    struct HandleEntry {
        ULONG ownerPid;
        BYTE objectType;
        BYTE flags;
        USHORT value;
        PVOID object;
        ULONG access;
    };
    using Query = LONG(WINAPI *)(ULONG, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) return -1;
    constexpr ULONG kSystemHandleInformation = 16;
    constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
    std::vector<char> buffer(1 << 16);
    ULONG needed = 0;
    LONG status;
    // The table's size is not known beforehand and can grow between calls, so the buffer doubles,
    // from 64 KiB to 128 KiB and on, until the answer fits.
    while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                           &needed)) == kLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status != 0) return -1;
    ULONG count = *reinterpret_cast<ULONG *>(buffer.data());
    // The count is a ULONG, but the entries start at the next pointer-sized boundary: 8 bytes in
    // on 64-bit, 4 on 32-bit.
    auto *entries = reinterpret_cast<HandleEntry *>(buffer.data() + sizeof(ULONG_PTR));
    int held = 0;
    for (ULONG i = 0; i < count; ++i) held += entries[i].ownerPid == processId ? 1 : 0;
    return held;
}

int ThreadCountOf(DWORD processId) {
    int threads = -1;
    VisitProcesses([&](const PROCESSENTRY32 &entry) {
        if (entry.th32ProcessID == processId) threads = static_cast<int>(entry.cntThreads);
        // Goes on while nothing is found and stops at the match. An id not in the snapshot leaves
        // -1.
        return threads < 0;
    });
    return threads;
}

std::string MessageLogFolder(const std::string &productName) {
    char base[MAX_PATH] = {};
    // Windows file names cannot contain "<", so a path built on this marker matches no real
    // folder.
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, base))) return "<no folder>";
    return std::string(base) + "\\" + productName;
}

bool InstallStandIns(const Installation &installation) {
    std::string standins = WindowsPathOfUnix(EnvironmentValue("BV_STANDINS_DIR"));
    // CopyFileA creates no folders, so bin and apache must exist already; the Installation
    // constructor makes apache only with webConsole set.
    return CopyFileA((standins + "\\Brimvault.exe").c_str(),
                     (installation.Home() + "\\bin\\Brimvault.exe").c_str(), FALSE) &&
           CopyFileA((standins + "\\Apache.exe").c_str(),
                     (installation.Home() + "\\apache\\Apache.exe").c_str(), FALSE);
}

namespace {

// Carries the search terms into the EnumWindows callback and the match back out. An empty
// className accepts every class.
struct WindowQuery {
    DWORD processId;
    std::string className;
    std::string title;
    bool anyTitle;
    HWND found;
    bool visibleOnly = false;
};

// TRUE moves on to the next window and FALSE ends the search at the first match. EnumWindows then
// returns FALSE as well, so callers look at found instead of its result.
BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM lp) {
    auto *query = reinterpret_cast<WindowQuery *>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != query->processId) return TRUE;
    char name[256] = {};
    GetClassNameA(hwnd, name, sizeof name);
    if (!query->className.empty() && query->className != name) return TRUE;
    if (query->visibleOnly && !IsWindowVisible(hwnd)) return TRUE;
    if (!query->anyTitle) {
        char title[512] = {};
        GetWindowTextA(hwnd, title, sizeof title);
        if (query->title != title) return TRUE;
    }
    query->found = hwnd;
    return FALSE;
}

std::string TextOf(HWND hwnd) {
    char text[4096] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

}  // namespace

HWND FindWindowOf(DWORD processId, const std::string &className, const std::string &title) {
    // An empty title means any title, so this cannot be used to look for a window without one.
    WindowQuery query{processId, className, title, title.empty(), nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
    return query.found;
}

HWND FindVisibleWindowOf(DWORD processId, const std::string &className) {
    WindowQuery query{processId, className, "", true, nullptr};
    query.visibleOnly = true;
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
    return query.found;
}

HWND WaitForWindowOf(DWORD processId, const std::string &className, const std::string &title,
                     DWORD timeoutMs) {
    return WaitForWindow(
        processId, [&](DWORD id) { return FindWindowOf(id, className, title); }, timeoutMs);
}

HWND FindFrame(DWORD processId) { return FindWindowOf(processId, "", BV_FRAME_TITLE); }
HWND FindTrayWindow(DWORD processId) { return FindWindowOf(processId, kTrayClassName); }
HWND FindPopup(DWORD processId) { return FindWindowOf(processId, kPopupClassName); }
HWND FindHistory(DWORD processId) { return FindWindowOf(processId, kHistoryClassName); }
// The dialog class, which the About box shares with message boxes.
HWND FindAbout(DWORD processId) { return FindWindowOf(processId, "#32770", BV_ABOUT_CAPTION); }

HWND WaitForWindow(DWORD processId, const std::function<HWND(DWORD)> &find, DWORD timeoutMs) {
    // Stays null when the time runs out, since find is asked afresh on each poll and its last
    // answer is kept.
    HWND found = nullptr;
    WaitFor([&] { return (found = find(processId)) != nullptr; }, timeoutMs);
    return found;
}

// Posting returns before the program has handled the message, so a test must wait for the effect.
// SendTrayNotify waits for the answer instead, for up to 5 seconds.
bool PostTrayNotify(HWND trayWindow, WPARAM iconId, UINT mouseMessage) {
    return PostMessageA(trayWindow, WM_TRAYICON_NOTIFY, iconId, mouseMessage) != FALSE;
}

LRESULT SendTrayNotify(HWND trayWindow, WPARAM iconId, UINT mouseMessage) {
    // A value unlikely to be a real answer, so that a call ending without one stands out.
    DWORD_PTR result = 0xdeadbeef;
    SendMessageTimeoutA(trayWindow, WM_TRAYICON_NOTIFY, iconId, mouseMessage, SMTO_ABORTIFHUNG, 5000,
                        &result);
    return static_cast<LRESULT>(result);
}

bool PostCommand(HWND frame, UINT commandId) {
    // A zero high word in wParam and a zero lParam are what a menu choice sends.
    return PostMessageA(frame, WM_COMMAND, commandId, 0) != FALSE;
}

std::vector<std::string> ListBoxLines(HWND list) {
    std::vector<std::string> lines;
    // A failed call gives -1, so the loop does not run and the list comes back empty.
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // Wine hands the ANSI form of a list's text across processes as wide
        // characters: ask for those and convert them here.
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length < 0) break;
        // The length leaves out the terminator, which LB_GETTEXT writes too, hence one more
        // character.
        std::vector<wchar_t> wide(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide.data()));
        char text[2048] = {};
        WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, text, sizeof text, nullptr, nullptr);
        lines.push_back(text);
    }
    return lines;
}

PopupState ReadPopup(HWND popup) {
    PopupState state;
    // The window may have been destroyed since it was found; the state then keeps its defaults.
    if (popup == nullptr || !IsWindow(popup)) return state;
    state.exists = true;
    state.visible = IsWindowVisible(popup) != FALSE;
    GetWindowRect(popup, &state.rect);
    state.text = TextOf(popup);
    return state;
}

namespace {

struct BoxQuery {
    DWORD processId;
    std::vector<MessageBoxInfo> boxes;
};

// Returns TRUE for matches too, so that all the boxes open at once are gathered. A visible About
// box is of the same class and is gathered with them.
BOOL CALLBACK CollectBox(HWND hwnd, LPARAM lp) {
    auto *query = reinterpret_cast<BoxQuery *>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    if (pid != query->processId || std::string(name) != "#32770" || !IsWindowVisible(hwnd)) return TRUE;
    MessageBoxInfo box;
    box.window = hwnd;
    box.caption = TextOf(hwnd);
    // MessageBox gives its text control this id. A dialog without such a control leaves the text
    // as it was.
    HWND text = GetDlgItem(hwnd, 0xFFFF);
    if (text != nullptr) box.text = TextOf(text);
    // The standard ids are probed one by one, so buttons holds them in this order, not as they
    // stand on screen.
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        if (GetDlgItem(hwnd, id) != nullptr) box.buttons.push_back(id);
    }
    query->boxes.push_back(box);
    return TRUE;
}

}  // namespace

std::vector<MessageBoxInfo> FindMessageBoxes(DWORD processId) {
    BoxQuery query{processId, {}};
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&query));
    return query.boxes;
}

bool WaitForMessageBox(DWORD processId, DWORD timeoutMs, MessageBoxInfo *box) {
    return WaitFor(
        [&] {
            auto boxes = FindMessageBoxes(processId);
            if (boxes.empty()) return false;
            // With several boxes open, the first one enumerated is taken. The box pointer may be
            // null when only the appearance matters.
            if (box != nullptr) *box = boxes.front();
            return true;
        },
        timeoutMs);
}

bool PressButton(const MessageBoxInfo &box, int buttonId) {
    // Carries the same id, code and button handle as a real click. It is posted, so the box may
    // still be open on return.
    return PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(box.window, buttonId))) != FALSE;
}

namespace {

// A name in the Unix temporary folder that no other test program takes.
// Test lanes run side by side, each with a Wine server of its own, whose
// process ids can be alike; each lane has a display of its own.
std::string UnixScratchName(const char *kind) {
    static int counter = 0;
    std::string display;
    // Keeping digits and dots makes the value fit for a file name: ":99.0" gives "99.0", and a
    // first screenshot in process 312 is named "/tmp/bv-shot-99.0-312-1".
    for (char c : EnvironmentValue("DISPLAY"))
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') display += c;
    return "/tmp/bv-" + std::string(kind) + "-" + display + "-" + std::to_string(GetCurrentProcessId()) +
           "-" + std::to_string(++counter);
}

}  // namespace

bool RunUnix(const std::string &shellCommand, DWORD timeoutMs) {
    // Wine starts a Unix program but reports failure and no process to its
    // Windows parent, so the shell writes its exit code to a file that we
    // wait for.
    std::string marker = UnixScratchName("unix") + ".rc";
    // The code goes to a .tmp file that is then renamed, so the marker never appears before its
    // content is written. The parentheses run the command in a subshell, so an exit inside it does
    // not skip the echo. The whole script sits in double quotes, so shellCommand must use single
    // quotes, as Screenshot::Take does.
    Process shell = Process::Start("/bin/sh -c \"(" + shellCommand + "); echo $? > " + marker +
                                   ".tmp && mv " + marker + ".tmp " + marker + "\"");
    std::string markerPath = WindowsPathOfUnix(marker);
    std::string code;
    bool finished = WaitFor([&] { return GetFileAttributesA(markerPath.c_str()) != INVALID_FILE_ATTRIBUTES; },
                            timeoutMs, 20);
    if (finished) code = ReadTextFile(markerPath);
    DeleteFileA(markerPath.c_str());
    // Tests the first character only: "0\n" passes, "1\n" and "127\n" do not. Exit codes are
    // printed without leading zeros, so a leading 0 means success.
    return finished && code.rfind("0", 0) == 0;
}

// Captures the whole screen, has it converted to an uncompressed BMP and unpacks that into RGB
// rows, top row first. When a step fails, the returned shot has no pixels filled in.
Screenshot Screenshot::Take(const std::string &pngUnixPath) {
    Screenshot shot;
    std::string base = UnixScratchName("shot");
    std::string display = EnvironmentValue("DISPLAY");
    std::string command = "xwd -root -silent -display '" + display + "' > " + base + ".xwd && convert " +
                          base + ".xwd BMP3:" + base + ".bmp";
    // Joined with &&, so a PNG that cannot be written fails the attempt as a whole.
    if (!pngUnixPath.empty()) command += " && convert " + base + ".xwd '" + pngUnixPath + "'";
    // The X server now and then refuses to read the screen while windows
    // move (BadMatch on GetImage): try again.
    bool ok = false;
    for (int attempt = 0; attempt < 3 && !ok; ++attempt) ok = RunUnix(command);
    std::string bmp = ReadTextFile(WindowsPathOfUnix(base + ".bmp"));
    RunUnix("rm -f " + base + ".xwd " + base + ".bmp");
    // A BMP starts with "BM", and its two headers take 14 + 40 = 54 bytes, which covers the fixed
    // positions read below.
    if (!ok || bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return shot;
    // Reads a little-endian number. The casts to unsigned char matter where char is signed: a byte
    // of 0x80 or more would otherwise spread ones over the higher bits.
    auto u32 = [&](size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
    };
    std::uint32_t offset = u32(10);
    int width = static_cast<int>(u32(18));
    int height = static_cast<int>(u32(22));
    int bits = static_cast<unsigned char>(bmp[28]);
    // A positive height means the bottom row is stored first, a negative one the top row.
    bool bottomUp = height > 0;
    if (height < 0) height = -height;
    // BMP rows are padded to a multiple of 4 bytes: 1366 pixels take 4098 bytes, and (4098 + 3)
    // with the low two bits cleared gives 4100.
    size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    // The loops below index the file without further checks, so the depth and the full size are
    // settled here.
    if (bits != 24 || bmp.size() < offset + stride * static_cast<size_t>(height)) return shot;
    shot.rgb_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        // In a bottom-up picture 768 rows high, y = 0 reads stored row 767.
        size_t row = offset + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            size_t from = row + static_cast<size_t>(x) * 3;
            size_t to = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
            // BMP stores blue, green, red, so the outer two bytes change places.
            shot.rgb_[to] = static_cast<std::uint8_t>(bmp[from + 2]);
            shot.rgb_[to + 1] = static_cast<std::uint8_t>(bmp[from + 1]);
            shot.rgb_[to + 2] = static_cast<std::uint8_t>(bmp[from]);
        }
    }
    shot.width_ = width;
    shot.height_ = height;
    return shot;
}

std::uint32_t Screenshot::Pixel(int x, int y) const {
    // A point outside the picture gives this value instead of an index beyond rgb_.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFF;
    // Rows here have no padding: at width 800, the point (5, 2) starts at (2 * 800 + 5) * 3 =
    // 4815.
    size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
    return Rgb(rgb_[at], rgb_[at + 1], rgb_[at + 2]);
}

}  // namespace harness
