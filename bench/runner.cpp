// The Windows half of the benchmark (tools/bench.py is the other): drives the
// tray or the floor from outside as the engine and the user do, and prints
// plain figures, one "name value" a line, for the script to gather. Progress
// goes to the error stream.
//
//   bv_bench latency <tray|floor> <alerts>          write-to-visible times, ms
//   bv_bench menu <tray|floor> <openings>           right click to menu, ms
//   bv_bench send <tray|floor> <clients> <messages> throughput with popups off
//   bv_bench counts <tray|floor>                    handles and threads
//   bv_bench settle <tray|floor> <timeout-ms>       waits for start-up to end
//   bv_bench service <install <program>|remove>     the web server's service
//   bv_bench end <program file name>                ends those processes
//   bv_bench alerts-off                             the tray's alert switch
//   bv_bench timer <count>                          a 1 ms window timer, ms
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "alerts/MsgWnd.h"
#include "alerts/PipeListener.h"
#include "res/resource.h"
#include "tests/harness/Harness.h"
#include "tray/SystemTray.h"
#include "win/Handles.h"

using namespace harness;

namespace {

struct Target {
    const char *exe;
    const char *trayClass;  // the window that takes the icon's notifications
    const char *popupClass;
    const char *pipe;
    bool isTray;
};

// The tray's names as its own headers give them: a renamed class cannot
// leave the benchmark timing a window that is not there.
const Target kTray = {"BrimvaultTray.exe", kTrayClassName, kPopupClassName, kAlertPipeName, true};
const Target kFloor = {"bv_floor.exe", "BrimvaultFloor", "BrimvaultFloorPopup",
                       "\\\\.\\pipe\\BrimvaultFloor_Message", false};
constexpr WPARAM kIconId = IDI_TRAY_RUNNING;  // the icon's id, as the frame adds it
constexpr UINT kFloorCountMessage = WM_APP + 2;
constexpr char kWebServerService[] = "Brimvault_WebServer";

double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Polls at the finest step the platform's sleep gives: the figures are
// milliseconds, and a tighter loop would take a core from the program measured.
bool PollUntil(const std::function<bool()> &condition, DWORD timeoutMs) {
    return WaitFor(condition, timeoutMs, 1);
}

void Progress(const char *what, int done, int total) {
    if (done == total || done % std::max(1, total / 10) == 0) {
        std::fprintf(stderr, "\r  %s %d/%d%s", what, done, total, done == total ? "\n" : "");
        std::fflush(stderr);
    }
}

DWORD ProcessOf(const Target &target) {
    std::vector<DWORD> ids = ProcessIdsNamed(target.exe);
    return ids.size() == 1 ? ids[0] : 0;
}

// One message as the engine writes it: connect, write, close. A moment with
// every instance busy is waited out, as the engine would; false when the
// message could not be written whole.
bool SendOne(const Target &target, const std::string &text, int *busyWaits = nullptr) {
    const DWORD deadline = GetTickCount() + 10000;
    for (;;) {
        win::ScopedHandle pipe(
            CreateFileA(target.pipe, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (pipe) {
            DWORD written = 0;
            return WriteFile(pipe.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                   written == text.size();
        }
        DWORD error = GetLastError();
        if ((error != ERROR_PIPE_BUSY && error != ERROR_FILE_NOT_FOUND) || GetTickCount() > deadline)
            return false;
        if (busyWaits != nullptr) ++*busyWaits;
        if (!WaitNamedPipeA(target.pipe, 1000)) Sleep(1);
    }
}

HWND WaitForOwnWindow(DWORD processId, const char *className) {
    return WaitForWindowOf(processId, className, "", 20000);
}

// The target's window of that class, with its process; says so when there
// is none.
HWND TargetWindow(const Target &target, const char *className, DWORD *processId) {
    *processId = ProcessOf(target);
    HWND window = *processId != 0 ? WaitForOwnWindow(*processId, className) : nullptr;
    if (window == nullptr) std::fprintf(stderr, "no %s running with a %s window\n", target.exe, className);
    return window;
}

// One timed try: what it shows is timed from the moment start returns.
struct Try {
    std::function<void()> prepare;  // brings the program back to rest
    std::function<bool()> start;    // false when the try could not be made
    std::function<bool()> shown;
    std::function<void()> dismiss;
};

// Prints a sample a try and how many tries showed nothing.
int TimeTries(const char *name, int count, const Try &each) {
    int missed = 0;
    for (int i = 1; i <= count; ++i) {
        each.prepare();
        if (!each.start()) {
            ++missed;
            continue;
        }
        double started = NowMs();
        if (!PollUntil(each.shown, 10000)) {
            ++missed;
            continue;
        }
        std::printf("sample %.3f\n", NowMs() - started);
        each.dismiss();
        Progress(name, i, count);
    }
    std::printf("missed %d\n", missed);
    return 0;
}

// From the completed write of an alert to its popup on screen.
int Latency(const Target &target, int alerts) {
    DWORD id = 0;
    HWND popup = TargetWindow(target, target.popupClass, &id);
    if (popup == nullptr) return 1;
    int sent = 0;
    Try each;
    each.prepare = [&] {
        PollUntil([&] { return !IsWindowVisible(popup); }, 10000);
        // Let the program settle back into its wait before the next alert.
        Sleep(60);
    };
    each.start = [&] { return SendOne(target, "INFO:Bench alert " + std::to_string(++sent)); };
    each.shown = [&] { return IsWindowVisible(popup) != FALSE; };
    // Clicked away, as a user would.
    each.dismiss = [&] {
        PostMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 40));
        PostMessageA(popup, WM_LBUTTONUP, 0, MAKELPARAM(20, 40));
    };
    return TimeTries("latency", alerts, each);
}

// The process's visible tray menu, or null.
HWND VisibleMenuOf(DWORD processId) {
    for (HWND menu = FindWindowExA(nullptr, nullptr, "#32768", nullptr); menu != nullptr;
         menu = FindWindowExA(nullptr, menu, "#32768", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(menu, &owner);
        if (owner == processId && IsWindowVisible(menu)) return menu;
    }
    return nullptr;
}

// From the right-click notification to the menu on screen.
int Menu(const Target &target, int openings) {
    DWORD id = 0;
    HWND tray = TargetWindow(target, target.trayClass, &id);
    if (tray == nullptr) return 1;
    HWND menu = nullptr;
    Try each;
    each.prepare = [&] {
        PollUntil([&] { return VisibleMenuOf(id) == nullptr; }, 5000);
        Sleep(150);
    };
    // A right click as a shell of version 3 reports it: the release, then the
    // context-menu request (the tray opens its menu on the request, the
    // floor on the release).
    each.start = [&] {
        return PostTrayNotify(tray, kIconId, WM_RBUTTONUP) && PostTrayNotify(tray, kIconId, WM_CONTEXTMENU);
    };
    each.shown = [&] { return (menu = VisibleMenuOf(id)) != nullptr; };
    each.dismiss = [&] { PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0); };
    return TimeTries("menu", openings, each);
}

// From the program's start to the first right click that has its menu on
// screen: the icon is clicked again and again from the moment its window
// exists, as a user at logon does. The program is started here, so that
// its start is the moment measured, and ended afterwards.
int FirstMenu(const Target &target, const std::string &program, const std::string &folder) {
    if (ProcessOf(target) != 0) {
        std::fprintf(stderr, "%s already runs\n", target.exe);
        return 1;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    std::string commandLine = "\"" + program + "\"";
    const double began = NowMs();
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
        std::fprintf(stderr, "%s could not be started (error %lu)\n", program.c_str(), GetLastError());
        return 1;
    }
    win::ScopedHandle process(started.hProcess);
    win::ScopedHandle thread(started.hThread);
    HWND tray = WaitForOwnWindow(started.dwProcessId, target.trayClass);
    bool shown = false;
    HWND menu = nullptr;
    while (tray != nullptr && !shown && NowMs() - began < 60000) {
        PostTrayNotify(tray, kIconId, WM_RBUTTONUP);
        PostTrayNotify(tray, kIconId, WM_CONTEXTMENU);
        shown = PollUntil([&] { return (menu = VisibleMenuOf(started.dwProcessId)) != nullptr; }, 250);
    }
    if (shown) {
        std::printf("sample %.3f\n", NowMs() - began);
        PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    std::printf("missed %d\n", shown ? 0 : 1);
    TerminateProcess(process.Get(), 0);
    WaitForSingleObject(process.Get(), 10000);
    return 0;
}

LRESULT FloorCount(HWND floorWindow) {
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutA(floorWindow, kFloorCountMessage, 0, 0, SMTO_ABORTIFHUNG, 5000, &count))
        return -1;
    return static_cast<LRESULT>(count);
}

// The tray's remembered alert, as a left click on its icon shows it again.
std::string TrayLastAlert(DWORD processId) {
    HWND tray = FindWindowOf(processId, kTray.trayClass);
    HWND popup = FindWindowOf(processId, kTray.popupClass);
    if (tray == nullptr || popup == nullptr) return "";
    SetWindowTextA(popup, "");
    PostTrayNotify(tray, kIconId, WM_LBUTTONUP);
    std::string text;
    PollUntil([&] { return !(text = ReadPopup(popup).text).empty(); }, 5000);
    PollUntil([&] { return IsWindowVisible(popup) != FALSE; }, 2000);
    PostMessageA(popup, WM_LBUTTONUP, 0, 0);
    return text;
}

// Sends the messages from that many clients at once, one connection a
// message, and waits until the program has read them all: its connection
// threads are gone (and, for the floor, its count has them all). The tray
// can't be asked for a count: a last message sent after the others must come
// back as its remembered alert.
int Send(const Target &target, int clients, int messages) {
    DWORD id = ProcessOf(target);
    HWND floorWindow = target.isTray || id == 0 ? nullptr : WaitForOwnWindow(id, target.trayClass);
    if (id == 0 || (!target.isTray && floorWindow == nullptr)) {
        std::fprintf(stderr, "no %s running\n", target.exe);
        return 1;
    }
    const int idleThreads = ThreadCountOf(id);
    const LRESULT countBefore = target.isTray ? 0 : FloorCount(floorWindow);
    std::atomic<int> next{0}, sent{0}, failed{0}, busy{0};
    const double start = NowMs();
    std::vector<std::thread> senders;
    for (int c = 0; c < clients; ++c) {
        senders.emplace_back([&, c] {
            int waits = 0;
            for (int i = next++; i < messages; i = next++) {
                if (!SendOne(target, "INFO:Bench message " + std::to_string(c) + "-" + std::to_string(i),
                             &waits))
                    ++failed;
                Progress("messages", ++sent, messages);
            }
            busy += waits;
        });
    }
    for (std::thread &sender : senders) sender.join();
    // A connection still being read keeps its thread; a count seen back at
    // the idle figure for 100 ms means none is left.
    double quietSince = 0;
    double end = 0;
    PollUntil(
        [&] {
            bool idle = ThreadCountOf(id) <= idleThreads &&
                        (target.isTray || FloorCount(floorWindow) - countBefore >= messages - failed);
            double now = NowMs();
            if (!idle) quietSince = 0;
            if (idle && quietSince == 0) quietSince = now;
            if (idle && now - quietSince >= 100) end = quietSince;
            return end != 0;
        },
        60000);
    if (end == 0) end = NowMs();
    std::printf("elapsed_ms %.3f\n", end - start);
    std::printf("per_second %.1f\n", (messages - failed) * 1000.0 / (end - start));
    std::printf("failed %d\n", failed.load());
    std::printf("busy_waits %d\n", busy.load());
    bool all;
    if (target.isTray) {
        std::string marker = "INFO:Bench last " + std::to_string(GetTickCount());
        all = failed == 0 && SendOne(target, marker) &&
              PollUntil([&] { return TrayLastAlert(id).find(marker.substr(5)) != std::string::npos; }, 10000);
    } else {
        all = failed == 0 && FloorCount(floorWindow) - countBefore == messages;
    }
    std::printf("all_received %d\n", all ? 1 : 0);
    return 0;
}

int Counts(const Target &target) {
    DWORD id = ProcessOf(target);
    if (id == 0) {
        std::fprintf(stderr, "no %s running\n", target.exe);
        return 1;
    }
    std::printf("handles %d\n", HandleCountOf(id));
    std::printf("threads %d\n", ThreadCountOf(id));
    return 0;
}

// True once the window's thread answers at once, twice in a row: a send can
// also be answered while start-up itself waits on a send of its own, but
// not twice, half a second apart, while it sleeps.
bool MessageLoopRuns(HWND window, DWORD timeoutMs) {
    int quickAnswers = 0;
    return WaitFor(
        [&] {
            DWORD_PTR answer = 0;
            bool quick = SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 200, &answer) != 0;
            quickAnswers = quick ? quickAnswers + 1 : 0;
            return quickAnswers == 2;
        },
        timeoutMs, 500);
}

// Start-up is over once the message loop runs, the tray's start-up notice
// (if any) has been clicked away, and the tray's first watchdog pass has
// started the engine.
int Settle(const Target &target, DWORD timeoutMs) {
    DWORD id = 0;
    HWND tray = nullptr;
    bool settled = WaitFor([&] { return (id = ProcessOf(target)) != 0; }, timeoutMs) &&
                   (tray = WaitForOwnWindow(id, target.trayClass)) != nullptr &&
                   MessageLoopRuns(tray, timeoutMs);
    // The tray's start-up ends with the engine's grace: the watchdog's first
    // pass starts the engine, and the start-up notice follows, which is
    // clicked away.
    if (target.isTray && settled)
        settled = WaitFor([] { return CountProcesses("Brimvault.exe") > 0; }, timeoutMs);
    HWND popup = settled ? FindWindowOf(id, target.popupClass) : nullptr;
    if (target.isTray && popup != nullptr &&
        WaitFor([&] { return IsWindowVisible(popup) != FALSE; }, 5000, 20)) {
        PostMessageA(popup, WM_LBUTTONUP, 0, 0);
        settled = WaitFor([&] { return !IsWindowVisible(popup); }, 5000);
    }
    std::printf("settled %d\n", settled ? 1 : 0);
    return settled ? 0 : 1;
}

// A web server service that runs, as on an installation of the NT family:
// the watchdog's pass then finds it running and leaves it alone.
int Service(const std::string &action, const std::string &program) {
    win::ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) return 1;
    win::ScopedServiceHandle old(OpenServiceA(manager.Get(), kWebServerService, SERVICE_ALL_ACCESS));
    if (old) {
        SERVICE_STATUS status = {};
        ControlService(old.Get(), SERVICE_CONTROL_STOP, &status);
        WaitFor(
            [&] {
                return QueryServiceStatus(old.Get(), &status) && status.dwCurrentState == SERVICE_STOPPED;
            },
            15000);
        DeleteService(old.Get());
        // The service goes only once no handle of it is left open.
        old.Close();
    }
    if (action != "install") return 0;
    std::string binaryPath = "\"" + program + "\"";
    win::ScopedServiceHandle service;
    // One left by an interrupted run stays marked for deletion until its
    // process has ended.
    WaitFor(
        [&] {
            service.Attach(CreateServiceA(manager.Get(), kWebServerService, kWebServerService,
                                          SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                          SERVICE_ERROR_IGNORE, binaryPath.c_str(), nullptr, nullptr, nullptr,
                                          nullptr, nullptr));
            return service || GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE;
        },
        30000, 200);
    if (!service || !StartServiceA(service.Get(), 0, nullptr)) return 1;
    SERVICE_STATUS status = {};
    bool running = WaitFor(
        [&] {
            return QueryServiceStatus(service.Get(), &status) && status.dwCurrentState == SERVICE_RUNNING;
        },
        15000);
    return running ? 0 : 1;
}

// Turns the tray's popups off with its menu command, answering its question
// as a user would.
int AlertsOff() {
    DWORD id = ProcessOf(kTray);
    HWND frame = id != 0 ? FindFrame(id) : nullptr;
    MessageBoxInfo box;
    bool off = frame != nullptr && PostCommand(frame, ID_TOGGLE_ALERTS) &&
               WaitForMessageBox(id, 10000, &box) && PressButton(box, IDYES) &&
               WaitFor([&] { return FindMessageBoxes(id).empty(); }, 5000);
    std::printf("alerts_off %d\n", off ? 1 : 0);
    return off ? 0 : 1;
}

// What the platform makes of a 1 ms window timer (the tray's popup starts
// its slide on one): the time to its first tick, on a window of our own.
int TimerTicks(int count) {
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) return 1;
    for (int i = 0; i < count; ++i) {
        const UINT_PTR id = 100 + static_cast<UINT_PTR>(i);
        const double set = NowMs();
        SetTimer(window, id, 1, nullptr);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0 && !(msg.message == WM_TIMER && msg.wParam == id))
            DispatchMessageA(&msg);
        std::printf("sample %.3f\n", NowMs() - set);
        KillTimer(window, id);
        Sleep(20);
    }
    DestroyWindow(window);
    return 0;
}

// Ends the processes of that name in this Wine server's world only (the
// engine that the tray started).
int End(const std::string &exeName) {
    KillProcesses(exeName);
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bv_bench latency|menu <tray|floor> <count>\n"
                 "       bv_bench send <tray|floor> <clients> <messages>\n"
                 "       bv_bench counts <tray|floor>\n"
                 "       bv_bench settle <tray|floor> <timeout-ms>\n"
                 "       bv_bench first <tray|floor> <program> [<working folder>]\n"
                 "       bv_bench service install <program> | service remove\n"
                 "       bv_bench end <program file name>\n"
                 "       bv_bench alerts-off\n"
                 "       bv_bench timer <count>\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "service") return Service(args[1], args.size() > 2 ? args[2] : "");
    if (args.size() == 2 && args[0] == "end") return End(args[1]);
    if (args.size() == 1 && args[0] == "alerts-off") return AlertsOff();
    if (args.size() == 2 && args[0] == "timer") return TimerTicks(std::atoi(args[1].c_str()));
    if (args.size() < 2 || (args[1] != "tray" && args[1] != "floor")) return Usage();
    const Target &target = args[1] == "tray" ? kTray : kFloor;
    auto number = [&](size_t i) { return i < args.size() ? std::atoi(args[i].c_str()) : 0; };
    int result = 2;
    if (args[0] == "latency" && args.size() == 3) result = Latency(target, number(2));
    if (args[0] == "menu" && args.size() == 3) result = Menu(target, number(2));
    if (args[0] == "send" && args.size() == 4) result = Send(target, number(2), number(3));
    if (args[0] == "counts" && args.size() == 2) result = Counts(target);
    if (args[0] == "first" && (args.size() == 3 || args.size() == 4))
        result = FirstMenu(target, args[2], args.size() == 4 ? args[3] : "");
    if (args[0] == "settle" && args.size() == 3) result = Settle(target, static_cast<DWORD>(number(2)));
    std::fflush(stdout);
    return result == 2 ? Usage() : result;
}
