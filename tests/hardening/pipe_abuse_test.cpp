// The real tray's alert pipe, abused by local programs: clients that connect
// and hold their connection without writing, a flood of connections closed as
// soon as they are made, and one write of 1 MiB. After each, the next alert
// still shows, and the tray's handle and thread counts come back to where
// they were: no connection leaves anything behind.
//
// One tray serves every round: a start costs over ten seconds.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "standins/PipeClient.h"
#include "tests/harness/Harness.h"
#include "tests/harness/RunningTray.h"

namespace {

using namespace harness;

const char kPipe[] = "\\\\.\\pipe\\Brimvault_Message";
const DWORD kConnectTimeoutMs = 20000;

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
        // Bytes 0: each read of it is an alert without text, which shows
        // nothing, so the next alert is the next to show.
        SCOPED_TRACE("one client writes 1 MiB in one go");
        const std::string mebibyte(1 << 20, '\0');
        HANDLE pipe = Connect();
        ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        SetLastError(0xdeadbeef);
        EXPECT_TRUE(WriteFile(pipe, mebibyte.data(), static_cast<DWORD>(mebibyte.size()), &written, nullptr))
            << GetLastError();
        EXPECT_EQ(written, mebibyte.size()) << "the tray stopped reading";
        CloseHandle(pipe);
        took("1 MiB written");
        EXPECT_TRUE(ShowsAlert("Shown after 1 MiB"));
        EXPECT_TRUE(BackToBaseline());
        took("1 MiB");
    }
}

}  // namespace
