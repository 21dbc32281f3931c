// Shared by the control tests: the stand-in programs, scratch installations on
// the prefix's C: drive, processes we start and must end, services we install
// and must remove, and a reader of this process's message boxes.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/Harness.h"

namespace controltest {

// Waits for a condition with a generous deadline: correctness, not speed, is
// under test, so only a condition that never comes fails.
inline bool WaitFor(const std::function<bool()> &condition, DWORD timeoutMs = 15000) {
    return harness::WaitFor(condition, timeoutMs);
}

inline bool RunningOnWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The stand-ins' folder as a Windows path (the build hands over a Unix one).
inline std::string StandinsDir() {
    return harness::WindowsPathOfUnix(harness::EnvironmentValue("BV_STANDINS_DIR"));
}

inline std::string Standin(const std::string &exe) { return StandinsDir() + "\\" + exe; }

inline bool PathExists(const std::string &path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

using harness::RemoveTree;

inline std::vector<std::string> ReadLines(const std::string &path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

inline void WriteFile(const std::string &path, const std::string &content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
}

using harness::ScratchFolder;

// An installation laid out as the product's: {home}\bin\Brimvault.exe and
// {home}\apache\Apache.exe, copies of the stand-ins.
class ScratchHome : public ScratchFolder {
public:
    explicit ScratchHome(const std::string &path, bool withEngine = true) : ScratchFolder(path) {
        CreateDirectoryA(At("bin").c_str(), nullptr);
        CreateDirectoryA(At("apache").c_str(), nullptr);
        if (withEngine) CopyFileA(Standin("Brimvault.exe").c_str(), At("bin\\Brimvault.exe").c_str(), FALSE);
        CopyFileA(Standin("Apache.exe").c_str(), At("apache\\Apache.exe").c_str(), FALSE);
    }
    std::string ApacheLog() const { return At("apache\\Apache.log"); }
};

using harness::ProcessIdsNamed;

inline int CountProcessesNamed(const std::string &exe) { return harness::CountProcesses(exe); }

// Ends every process of the name and waits until each has gone: a process of
// ours left running would hold the test's output open.
inline void EndAllNamed(const std::string &exe) { harness::KillProcesses(exe); }

// A child process started without handles of ours; ended when dropped.
class Child {
public:
    explicit Child(const std::string &program) {
        std::string commandLine = "\"" + program + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        if (CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, DETACHED_PROCESS,
                           nullptr, nullptr, &startup, &info)) {
            CloseHandle(info.hThread);
            process_ = info.hProcess;
            id_ = info.dwProcessId;
        }
    }
    ~Child() { End(); }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    bool Started() const { return process_ != nullptr; }
    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_; }
    bool HasEnded(DWORD timeoutMs = 0) const {
        return process_ == nullptr || WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0;
    }
    void End() {
        if (process_ == nullptr) return;
        TerminateProcess(process_, 0);
        WaitForSingleObject(process_, 10000);
        CloseHandle(process_);
        process_ = nullptr;
    }

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// Starts the program and waits until the process list shows it under `name`.
inline std::unique_ptr<Child> SpawnListed(const std::string &program, const std::string &name) {
    auto child = std::make_unique<Child>(program);
    EXPECT_TRUE(child->Started()) << GetLastError();
    EXPECT_TRUE(WaitFor([&] {
        for (DWORD id : ProcessIdsNamed(name))
            if (id == child->Id()) return true;
        return false;
    }));
    return child;
}

// A copy of a stand-in under a name of the test's own, so that the test's
// processes cannot be mistaken for anyone else's.
inline std::string CopyStandinAs(const ScratchFolder &dir, const std::string &standin,
                                 const std::string &name) {
    std::string target = dir.At(name);
    CopyFileA(Standin(standin).c_str(), target.c_str(), FALSE);
    return target;
}

// Services of the test's own, removed again when the test ends.
using harness::TestService;

// Answers the first message box of this process from another thread: reads
// its text, then presses a button. Watches until Join(), which returns the
// text read, empty when no box came. Made before a call that may show a box,
// it also keeps an unexpected box from blocking the test.
class BoxAnswerer {
public:
    explicit BoxAnswerer(int button = IDOK) : button_(button) {
        thread_ = std::thread([this] { Run(); });
    }
    ~BoxAnswerer() { Join(); }
    BoxAnswerer(const BoxAnswerer &) = delete;
    BoxAnswerer &operator=(const BoxAnswerer &) = delete;

    std::string Join() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return text_;
    }
    std::string Caption() const { return caption_; }

private:
    static BOOL CALLBACK FindBox(HWND window, LPARAM param) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        char className[64] = {};
        GetClassNameA(window, className, sizeof className);
        if (pid == GetCurrentProcessId() && lstrcmpA(className, "#32770") == 0 && IsWindowVisible(window)) {
            *reinterpret_cast<HWND *>(param) = window;
            return FALSE;
        }
        return TRUE;
    }

    void Run() {
        HWND box = nullptr;
        WaitFor(
            [&] {
                EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
                return box != nullptr || stop_;
            },
            INFINITE);
        if (box == nullptr) return;
        char text[4096] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        text_ = text;
        char caption[256] = {};
        GetWindowTextA(box, caption, sizeof caption);
        caption_ = caption;
        PostMessageA(box, WM_COMMAND, button_, 0);
    }

    int button_;
    std::atomic<bool> stop_{false};
    std::string text_;
    std::string caption_;
    std::thread thread_;
};

}  // namespace controltest
