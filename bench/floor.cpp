// The floor: the least a notification-area program with an alert pipe can
// do. One hidden window with a message loop, one icon, a fixed menu on a
// right click, and the alert pipe's chain of instances (one waiting instance,
// one thread per connected client, every read of at most 511 bytes posted to
// the window's thread), which shows a small window of its own for each
// message and hides it on a click. No timers, no polling: the benchmark sets
// the tray against it.
//
//   bv_floor.exe [--fair] [--popups-off] [--pipe NAME] [--threads N]
//                [--load A.dll,B.dll]
//
// --fair adds, every 10 s, what a watchdog pass can't avoid: one process
// snapshot and one service status query. --popups-off only counts messages.
// --threads and --load add idle threads and loaded libraries, nothing else:
// the benchmark weighs what each costs in resident memory.
// The benchmark drives it from outside as it drives the tray: the same icon
// number and notification message, a window that answers the message count.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "win/Handles.h"

namespace {

constexpr char kDefaultPipe[] = "\\\\.\\pipe\\BrimvaultFloor_Message";
constexpr char kMainClass[] = "BrimvaultFloor";
constexpr char kPopupClass[] = "BrimvaultFloorPopup";
constexpr UINT kIconId = 130;
constexpr UINT kNotifyMessage = WM_USER + 10;
// A read handed to the window's thread: wParam the length, lParam a heap
// std::string that the receiver owns.
constexpr UINT kTextMessage = WM_APP + 1;
// Answers the number of messages received so far.
constexpr UINT kCountMessage = WM_APP + 2;
constexpr DWORD kPassIntervalMs = 10000;
constexpr char kEngineProgram[] = "Brimvault.exe";
constexpr char kWebServerService[] = "Brimvault_WebServer";

struct Options {
    bool fair = false;
    bool popupsOn = true;
    std::string pipeName = kDefaultPipe;
    int idleThreads = 0;
    std::vector<std::string> libraries;
};

Options options;
HWND mainWindow = nullptr;
HWND popupWindow = nullptr;
LONG received = 0;
std::string lastText;

// ---- the pipe: each connected instance makes its successor, then reads ----

DWORD WINAPI ConnectionThread(LPVOID);

bool StartConnection() {
    HANDLE thread = CreateThread(nullptr, 0, ConnectionThread, nullptr, 0, nullptr);
    if (thread == nullptr) return false;
    CloseHandle(thread);
    return true;
}

DWORD WINAPI ConnectionThread(LPVOID) {
    win::ScopedHandle pipe(CreateNamedPipeA(options.pipeName.c_str(), PIPE_ACCESS_INBOUND, 0,
                                            PIPE_UNLIMITED_INSTANCES, 0, 0, 200, nullptr));
    if (!pipe) return 0;
    if (!ConnectNamedPipe(pipe.Get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 0;
    StartConnection();
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(pipe.Get(), buffer, 511, &got, nullptr)) {
        if (got == 0) continue;
        auto text = std::make_unique<std::string>(buffer, got);
        if (PostMessageA(mainWindow, kTextMessage, got, reinterpret_cast<LPARAM>(text.get()))) text.release();
    }
    return 0;
}

// ---- what a watchdog pass can't avoid ----

void UnavoidablePass() {
    win::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    int engines = 0;
    if (snapshot) {
        PROCESSENTRY32 entry;
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot.Get(), &entry); more;
             more = Process32Next(snapshot.Get(), &entry)) {
            if (lstrcmpiA(entry.szExeFile, kEngineProgram) == 0) ++engines;
        }
    }
    win::ScopedServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return;
    win::ScopedServiceHandle service(OpenServiceA(manager.Get(), kWebServerService, SERVICE_QUERY_STATUS));
    SERVICE_STATUS status = {};
    if (service) QueryServiceStatus(service.Get(), &status);
}

DWORD WINAPI IdleThread(LPVOID stopEvent) {
    WaitForSingleObject(static_cast<HANDLE>(stopEvent), INFINITE);
    return 0;
}

DWORD WINAPI PassThread(LPVOID stopEvent) {
    while (WaitForSingleObject(static_cast<HANDLE>(stopEvent), kPassIntervalMs) == WAIT_TIMEOUT)
        UnavoidablePass();
    return 0;
}

// ---- windows ----

void ShowText(const std::string &text) {
    SetWindowTextA(popupWindow, text.c_str());
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(popupWindow, HWND_TOPMOST, work.right - 200, work.bottom - 140, 200, 140,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(popupWindow, nullptr, TRUE);
}

void ShowMenu(HWND owner) {
    win::ScopedMenu menu(CreatePopupMenu());
    AppendMenuA(menu.Get(), MF_STRING, 1, "&Open");
    AppendMenuA(menu.Get(), MF_STRING, 2, "&Help");
    AppendMenuA(menu.Get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu.Get(), MF_STRING, 3, "&About");
    SetMenuDefaultItem(menu.Get(), 0, TRUE);
    POINT cursor = {};
    GetCursorPos(&cursor);
    SetForegroundWindow(owner);
    TrackPopupMenu(menu.Get(), 0, cursor.x, cursor.y, 0, owner, nullptr);
    PostMessageA(owner, WM_NULL, 0, 0);
}

LRESULT CALLBACK MainProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case kTextMessage: {
            std::unique_ptr<std::string> text(reinterpret_cast<std::string *>(lp));
            ++received;
            lastText = *text;
            if (options.popupsOn) ShowText(lastText);
            return 0;
        }
        case kCountMessage:
            return received;
        case kNotifyMessage:
            if (wp == kIconId && LOWORD(lp) == WM_RBUTTONUP) ShowMenu(window);
            return 1;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, msg, wp, lp);
    }
}

LRESULT CALLBACK PopupProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_LBUTTONUP:
            ShowWindow(window, SW_HIDE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            RECT client = {};
            GetClientRect(window, &client);
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            SetBkMode(dc, TRANSPARENT);
            char text[512] = {};
            int length = GetWindowTextA(window, text, sizeof text);
            DrawTextA(dc, text, length, &client, DT_WORDBREAK);
            EndPaint(window, &ps);
            return 0;
        }
        default:
            return DefWindowProcA(window, msg, wp, lp);
    }
}

std::string Narrow(const wchar_t *wide) {
    char narrow[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

Options ReadOptions() {
    Options read;
    int count = 0;
    LPWSTR *args = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; args != nullptr && i < count; ++i) {
        std::wstring arg = args[i];
        if (arg == L"--fair") read.fair = true;
        if (arg == L"--popups-off") read.popupsOn = false;
        if (arg == L"--pipe" && i + 1 < count) read.pipeName = Narrow(args[++i]);
        if (arg == L"--threads" && i + 1 < count) read.idleThreads = _wtoi(args[++i]);
        if (arg == L"--load" && i + 1 < count) {
            const std::string list = Narrow(args[++i]);
            for (size_t start = 0; start <= list.size();) {
                size_t end = list.find(',', start);
                if (end == std::string::npos) end = list.size();
                if (end > start) read.libraries.push_back(list.substr(start, end - start));
                start = end + 1;
            }
        }
    }
    LocalFree(args);
    return read;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    options = ReadOptions();
    WNDCLASSA main = {};
    main.lpfnWndProc = MainProc;
    main.hInstance = instance;
    main.lpszClassName = kMainClass;
    WNDCLASSA popup = {};
    popup.lpfnWndProc = PopupProc;
    popup.hInstance = instance;
    popup.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    popup.lpszClassName = kPopupClass;
    if (!RegisterClassA(&main) || !RegisterClassA(&popup)) return 1;
    mainWindow =
        CreateWindowExA(0, kMainClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
    popupWindow = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, "", WS_POPUP | WS_BORDER, 0,
                                  0, 200, 140, nullptr, nullptr, instance, nullptr);
    if (mainWindow == nullptr || popupWindow == nullptr) return 1;

    NOTIFYICONDATAA icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = mainWindow;
    icon.uID = kIconId;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = kNotifyMessage;
    icon.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));
    std::strcpy(icon.szTip, "Floor");
    if (!Shell_NotifyIconA(NIM_ADD, &icon)) return 1;

    win::ScopedHandle stopPasses(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    win::ScopedHandle passes;
    if (options.fair) passes.Attach(CreateThread(nullptr, 0, PassThread, stopPasses.Get(), 0, nullptr));
    for (const std::string &library : options.libraries) {
        if (LoadLibraryA(library.c_str()) == nullptr) return 1;
    }
    std::vector<win::ScopedHandle> idle;
    for (int i = 0; i < options.idleThreads; ++i)
        idle.emplace_back(CreateThread(nullptr, 0, IdleThread, stopPasses.Get(), 0, nullptr));
    StartConnection();

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    SetEvent(stopPasses.Get());
    if (passes) WaitForSingleObject(passes.Get(), 1000);
    for (const win::ScopedHandle &thread : idle) WaitForSingleObject(thread.Get(), 1000);
    icon.uFlags = 0;
    Shell_NotifyIconA(NIM_DELETE, &icon);
    return 0;
}
