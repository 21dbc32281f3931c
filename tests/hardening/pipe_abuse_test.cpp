// The real tray's alert pipe, abused by local programs: clients that connect
// and hold their connection without writing, a flood of connections closed as
// soon as they are made, and writes of 1 MiB of text, each about 2,000
// alerts. After each, the next alert still shows, and the tray's handle and
// thread counts come back to where they were: no connection leaves anything
// behind. After the large writes the history holds its 500, the log has been
// moved aside without losing a read, and the tray's memory is back to where
// the first of them left it.
//
// One tray serves every round: a start costs over ten seconds.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "standins/PipeClient.h"
#include "tests/hardening/tray_switch.h"
#include "tests/harness/Harness.h"
#include "tests/harness/RunningTray.h"

namespace {

using namespace harness;

const char kPipe[] = "\\\\.\\pipe\\Brimvault_Message";
const DWORD kConnectTimeoutMs = 20000;
const UINT kRecentMessages = 32785;
const int kHistoryList = 1001;

// The handles and threads of a process.
struct Counts {
    int handles = -1;
    int threads = -1;
    bool operator==(const Counts &other) const {
        return handles == other.handles && threads == other.threads;
    }
};

Counts CountsOf(DWORD processId) { return {HandleCountOf(processId), ThreadCountOf(processId)}; }

std::string Describe(const Counts &counts) {
    return std::to_string(counts.handles) + " handles, " + std::to_string(counts.threads) + " threads";
}

// A connection as a client makes it, waiting while every instance is busy;
// INVALID_HANDLE_VALUE when none came within the time.
HANDLE Connect() {
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE pipe = CreateFileA(kPipe, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) return pipe;
        const DWORD error = GetLastError();
        if (GetTickCount() - start > kConnectTimeoutMs) return INVALID_HANDLE_VALUE;
        // Busy: wait for the next instance. Not found: the successor is on
        // its way and there is nothing to wait on but time.
        if (error != ERROR_PIPE_BUSY || !WaitNamedPipeA(kPipe, 1000)) Sleep(1);
    }
}

// The tray's private memory in bytes (Wine counts its private pages in
// memory); 0 when it cannot be read.
size_t PrivateBytesOf(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
    return counters.PagefileUsage;
}

// Half a write's worth of text: more than the memory moves from one write to
// the next, less than two writes leave behind when every read is kept.
const size_t kMemorySlack = 512 * 1024;

bool EndsWith(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Alerts of 511 bytes, one a read, each with its number, in letters only
// (a read that began with a command code's digits would be a command).
std::string FloodText(size_t size) {
    std::string text;
    for (unsigned n = 0; text.size() < size; ++n) {
        std::string alert = "INFO:Flood alert ";
        for (unsigned rest = n, i = 0; i < 4; ++i, rest /= 26) alert += static_cast<char>('a' + rest % 26);
        alert += ' ';
        while (alert.size() < 511) alert += "text ";
        alert.resize(511);
        text += alert;
    }
    text.resize(size);
    return text;
}

// What the log's lines say, one after the other, each as the tray read it:
// "2024-03-07 09:05:03\tINFO\ttext" comes back as "INFO:text".
std::string LoggedText(const std::string &log) {
    std::string text;
    size_t start = 0;
    for (size_t end = log.find("\r\n"); end != std::string::npos; end = log.find("\r\n", start)) {
        const std::string line = log.substr(start, end - start);
        start = end + 2;
        const size_t levelEnd = line.find('\t', 20);
        if (line.size() < 20 || line[19] != '\t' || levelEnd == std::string::npos) return text + "<bad line>";
        const std::string level = line.substr(20, levelEnd - 20);
        text += (level.empty() ? "" : level + ":") + line.substr(levelEnd + 1);
    }
    return text;
}

class PipeAbuseTest : public ::testing::Test {
protected:
    void SetUp() override {
        KillProcesses("Brimvault.exe");
        // Disarmed, the watchdog starts no engine, whose threads and handles
        // are not the tray's.
        InstallOptions options;
        options.disarmed = true;
        tray_.emplace("Brimvault", options);
        ASSERT_TRUE(tray_->Home().Complete());
        ASSERT_TRUE(tray_->Ready());
        ASSERT_TRUE(tray_->DismissNotice()) << "no notice";
    }

    // Sends an alert as the engine does and waits for the popup to show it;
    // clicks it away.
    ::testing::AssertionResult ShowsAlert(const std::string &sentence) const {
        if (!pipeclient::SendMessageTo(kPipe, "INFO:" + sentence, kConnectTimeoutMs))
            return ::testing::AssertionFailure() << "the alert could not be written";
        const std::string shown = "\n" + sentence;
        if (!tray_->WaitForText(shown))
            return ::testing::AssertionFailure()
                   << "the alert did not show; the popup holds \"" << tray_->Popup().text << "\"";
        tray_->ClickPopup();
        if (!tray_->WaitHidden()) return ::testing::AssertionFailure() << "the popup stayed after a click";
        return ::testing::AssertionSuccess();
    }

    size_t PrivateBytes() const { return PrivateBytesOf(tray_->process.Handle()); }

    // The private memory once it holds still: the same, give or take a page,
    // twice a second apart.
    size_t SettledPrivateBytes() const {
        size_t last = PrivateBytes();
        WaitFor(
            [&] {
                Sleep(1000);
                const size_t now = PrivateBytes();
                const bool same = now <= last + 4096 && last <= now + 4096;
                last = now;
                return same;
            },
            15000, 0);
        return last;
    }

    // The lines of the history window, newest first; the window is closed again.
    std::vector<std::string> HistoryLines(HWND frame) const {
        PostCommand(frame, kRecentMessages);
        HWND history = WaitForWindow(tray_->Id(), FindHistory, 10000);
        if (history == nullptr) return {};
        WaitFor([&] { return IsWindowVisible(history) != FALSE; }, 10000);
        HWND list = GetDlgItem(history, kHistoryList);
        std::vector<std::string> lines;
        WaitFor([&] { return (lines = ListBoxLines(list)).size() >= 500; }, 5000);
        PostMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0);
        WaitFor([&] { return !IsWindow(history); }, 10000);
        return lines;
    }

    // Waits until the counts are back at the baseline.
    ::testing::AssertionResult BackToBaseline() const {
        Counts now;
        if (WaitFor([&] { return (now = CountsOf(tray_->Id())) == baseline_; }, 15000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "now " << Describe(now) << "; before, " << Describe(baseline_);
    }

    // A first round of connections, some at once and some waiting for their
    // turn, makes what the system keeps for good once made (the locks' own
    // objects); the baseline follows.
    void TakeBaseline() {
        HANDLE silent = Connect();
        ASSERT_NE(silent, INVALID_HANDLE_VALUE);
        std::vector<std::thread> senders;
        for (int i = 0; i < 8; ++i) {
            // Without text: shows nothing.
            senders.emplace_back(
                [] { pipeclient::SendMessageTo(kPipe, std::string(3, '\0'), kConnectTimeoutMs); });
        }
        for (std::thread &sender : senders) sender.join();
        CloseHandle(silent);
        ASSERT_TRUE(ShowsAlert("Warming up"));
        // Settled: the same counts twice, a second apart.
        Counts last = CountsOf(tray_->Id());
        ASSERT_TRUE(WaitFor(
            [&] {
                Sleep(1000);
                const Counts now = CountsOf(tray_->Id());
                const bool same = now == last;
                last = now;
                return same;
            },
            15000, 0));
        baseline_ = last;
        ASSERT_GT(baseline_.handles, 0);
        ASSERT_GT(baseline_.threads, 0);
        std::printf("baseline: %s\n", Describe(baseline_).c_str());
    }

    std::optional<RunningTray> tray_;
    Counts baseline_;
};

TEST_F(PipeAbuseTest, HeldFloodedAndOversizedConnectionsLeaveTheNextAlertAndNothingBehind) {
    TakeBaseline();

    DWORD began = GetTickCount();
    auto took = [&](const char *what) {
        std::printf("%s: %.1f s\n", what, (GetTickCount() - began) / 1000.0);
        began = GetTickCount();
    };
    {
        SCOPED_TRACE("200 clients hold their connection without writing");
        std::vector<HANDLE> held;
        for (int i = 0; i < 200; ++i) {
            HANDLE pipe = Connect();
            if (pipe == INVALID_HANDLE_VALUE) break;
            held.push_back(pipe);
        }
        EXPECT_EQ(held.size(), 200u) << "the chain of instances stopped";
        EXPECT_TRUE(ShowsAlert("Shown while 200 connections wait"));
        for (HANDLE pipe : held) CloseHandle(pipe);
        EXPECT_TRUE(BackToBaseline());
        took("held");
    }
    {
        SCOPED_TRACE("10,000 clients connect and close at once");
        const int threads = 8;
        const int each = 1250;
        std::atomic<int> made{0};
        std::vector<std::thread> clients;
        for (int t = 0; t < threads; ++t) {
            clients.emplace_back([&] {
                for (int i = 0; i < each; ++i) {
                    HANDLE pipe = Connect();
                    if (pipe == INVALID_HANDLE_VALUE) return;
                    CloseHandle(pipe);
                    ++made;
                }
            });
        }
        for (std::thread &client : clients) client.join();
        EXPECT_EQ(made, threads * each);
        took("flood");
        EXPECT_TRUE(ShowsAlert("Shown after 10,000 connections"));
        EXPECT_TRUE(BackToBaseline());
    }
    {
        // Text, with popups off (each read would otherwise be a popup of its
        // own for hours): each read of it is one message, about 2,000 of
        // them, each queued, kept in the history and logged.
        SCOPED_TRACE("one client writes 1 MiB of text in one go, with popups off");
        HWND frame = FindFrame(tray_->Id());
        ASSERT_NE(frame, nullptr);
        const std::string console = tray_->Home().Home() + "\\conf\\WebConsoleConfiguration.conf";
        ASSERT_TRUE(hardening::TurnSwitch(*tray_, true, console, 10000));
        ASSERT_NE(ReadTextFile(console).find("IPCAlerts=0"), std::string::npos) << "popups are still on";
        const std::string logFolder = MessageLogFolder("Brimvault");
        RemoveTree(logFolder);
        const std::string mebibyte = FloodText(1 << 20);
        const size_t memoryBefore = SettledPrivateBytes();
        ASSERT_GT(memoryBefore, 0u) << "the tray's memory cannot be read";

        // The first fills the history; after each of the others, memory is
        // back to where the first left it.
        size_t memoryAfterFirst = 0;
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE("write " + std::to_string(round));
            HANDLE pipe = Connect();
            ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            SetLastError(0xdeadbeef);
            EXPECT_TRUE(
                WriteFile(pipe, mebibyte.data(), static_cast<DWORD>(mebibyte.size()), &written, nullptr))
                << GetLastError();
            EXPECT_EQ(written, mebibyte.size()) << "the tray stopped reading";
            CloseHandle(pipe);
            took("1 MiB written");

            // The next client's alert is served within a few seconds: logged
            // and kept, as the last of all.
            const std::string next = "Served after 1 MiB, write " + std::to_string(round);
            const DWORD sent = GetTickCount();
            ASSERT_TRUE(pipeclient::SendMessageTo(kPipe, "INFO:" + next, kConnectTimeoutMs));
            const std::string log = logFolder + "\\messages.log";
            EXPECT_TRUE(
                WaitFor([&] { return EndsWith(ReadTextFile(log), "\tINFO\t" + next + "\r\n"); }, 5000))
                << "the next client's alert was not served within 5 s";
            std::printf("the next client's alert served after %lu ms\n",
                        static_cast<unsigned long>(GetTickCount() - sent));

            // The history stays at its bound, newest first.
            const std::vector<std::string> history = HistoryLines(frame);
            EXPECT_EQ(history.size(), 500u);
            EXPECT_TRUE(!history.empty() && EndsWith(history.front(), "\tINFO\t" + next)) << history.front();

            if (round == 1) {
                // The log was moved aside once as it reached 1 MiB, and the
                // two logs hold every read, in order.
                const std::string older = ReadTextFile(logFolder + "\\messages.1.log");
                const std::string current = ReadTextFile(log);
                EXPECT_GT(older.size(), 1000000u) << "the log was not moved aside";
                EXPECT_LE(older.size(), 1u << 20);
                EXPECT_LE(current.size(), 1u << 20);
                EXPECT_EQ(LoggedText(older + current), mebibyte + "INFO:" + next)
                    << "the two logs do not hold the whole write";
            }
            took("1 MiB served");

            const size_t memory = SettledPrivateBytes();
            std::printf("private memory: %lu KiB before, %lu KiB after write %d\n",
                        static_cast<unsigned long>(memoryBefore / 1024),
                        static_cast<unsigned long>(memory / 1024), round);
            if (round == 1) {
                memoryAfterFirst = memory;
            } else {
                EXPECT_LE(memory, memoryAfterFirst + kMemorySlack)
                    << "after the first write " << memoryAfterFirst / 1024 << " KiB";
            }
        }
        ASSERT_TRUE(hardening::TurnSwitch(*tray_, false, console, 10000));
        EXPECT_TRUE(ShowsAlert("Shown after 1 MiB"));
        EXPECT_TRUE(BackToBaseline());
        took("1 MiB");
    }
}

}  // namespace
