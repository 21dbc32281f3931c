// The alert switch's rewrite ended at random moments: a probe program turns
// the switch off and on through WriteAlertsSetting in a tight loop and is
// ended with TerminateProcess after a random delay, round after round. Each
// kill must leave the old file or the new one, whole, and at most the one
// temporary file of the write it cut off, which the next write removes.
//
// BV_KILL_ROUNDS sets the number of rounds (300 by default), BV_KILL_SEED
// the random seed (printed, so a failing run can be repeated).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "config/ConsoleConfig.h"
#include "config/Platform.h"
#include "tests/hardening/hardening_support.h"
#include "tests/harness/Harness.h"

namespace {

using hardening::EnvironmentNumber;
using hardening::ListFolder;
using hardening::ReadBytes;

const char kConfName[] = "WebConsoleConfiguration.conf";
// The switch line stands in the middle: the first rewrite moves it last.
const char kOriginal[] = "webconsoleport=6060\r\nIPCAlerts=1\r\n\r\n#note\r\nunknown key=x\r\nHTTPSPort=6061";
const char kOthers[] = "webconsoleport=6060\r\n\r\n#note\r\nunknown key=x\r\nHTTPSPort=6061\r\n";

// A temporary file of a rewrite: the file's name, a dot, eight hex digits
// and ".tmp".
bool IsLeftover(const std::string &name) {
    const std::string prefix = std::string(kConfName) + ".";
    if (name.size() != prefix.size() + 12 || name.compare(0, prefix.size(), prefix) != 0) return false;
    return name.compare(name.size() - 4, 4, ".tmp") == 0;
}

struct Tally {
    int original = 0;  // killed before the first write took the file's place
    int off = 0;
    int on = 0;
    int leftovers = 0;  // killed inside a write, after its temporary file was made
    long writes = 0;
};

}  // namespace

TEST(KillMidWriteTest, EveryKillLeavesTheOldFileOrTheNewOneWhole) {
    const int rounds = EnvironmentNumber("BV_KILL_ROUNDS", 300);
    const unsigned seed =
        static_cast<unsigned>(EnvironmentNumber("BV_KILL_SEED", static_cast<int>(GetTickCount())));
    std::printf("kill rounds: %d, seed %u (BV_KILL_SEED repeats it)\n", rounds, seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, 12);

    const std::string home = "C:\\bvtest\\kill-" + std::to_string(GetCurrentProcessId());
    const std::string conf = home + "\\conf";
    const std::string path = conf + "\\" + kConfName;
    harness::RemoveTree(home);
    ASSERT_TRUE(harness::MakeDirectories(conf));
    ASSERT_TRUE(harness::WriteTextFile(path, kOriginal));
    const std::string allowed[] = {kOriginal, std::string(kOthers) + "IPCAlerts=0\r\n",
                                   std::string(kOthers) + "IPCAlerts=1\r\n"};

    const std::string tag = std::to_string(GetCurrentProcessId());
    const std::string eventName = "bv-kill-started-" + tag;
    const std::string blockName = "bv-kill-counters-" + tag;
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    HANDLE block =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, blockName.c_str());
    ASSERT_NE(started, nullptr);
    ASSERT_NE(block, nullptr);
    auto *counters = static_cast<volatile LONG *>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(counters, nullptr);
    const std::string probe = GetOwnDirectory() + "\\probes\\bv_alerts_writer_probe.exe";
    const std::string command = "\"" + probe + "\" \"" + home + "\" " + eventName + " " + blockName;

    Tally tally;
    for (int round = 1; round <= rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ResetEvent(started);
        // Under heavy load Wine now and then fails a process start with
        // ERROR_INTERNAL_ERROR; a start is tried again before it counts.
        harness::Process writer;
        DWORD error = 0;
        for (int attempt = 0; attempt < 5 && !writer.Started(); ++attempt) {
            if (attempt > 0) Sleep(200);
            writer = harness::Process::Start(command);
            error = GetLastError();
        }
        ASSERT_TRUE(writer.Started()) << "error " << error;
        ASSERT_EQ(WaitForSingleObject(started, 20000), WAIT_OBJECT_0) << "the writer did not start";
        Sleep(static_cast<DWORD>(delayMs(random)));
        ASSERT_TRUE(TerminateProcess(writer.Handle(), 9));
        ASSERT_TRUE(writer.WaitForExit(10000));

        const std::string bytes = ReadBytes(path);
        if (bytes == allowed[0]) ++tally.original;
        if (bytes == allowed[1]) ++tally.off;
        if (bytes == allowed[2]) ++tally.on;
        ASSERT_TRUE(bytes == allowed[0] || bytes == allowed[1] || bytes == allowed[2])
            << "the file is neither the old one nor a new one:\n"
            << bytes.substr(0, 400);

        int leftovers = 0;
        for (const std::string &name : ListFolder(conf)) {
            if (name == kConfName) continue;
            ASSERT_TRUE(IsLeftover(name)) << "a stray file in conf: " << name;
            ++leftovers;
        }
        // Each write removes what the writes before it left: never more
        // than the one that this kill cut off.
        ASSERT_LE(leftovers, 1);
        tally.leftovers += leftovers;
        if (round % 250 == 0) {
            std::printf("  %d rounds, %ld writes\n", round, static_cast<long>(counters[0]));
            std::fflush(stdout);
        }
    }
    tally.writes = counters[0];
    EXPECT_EQ(counters[1], 0) << "writes that failed";

    // The next write removes what the last kill left and writes a whole file.
    EXPECT_TRUE(WriteAlertsSetting(home, false));
    EXPECT_EQ(ListFolder(conf), std::vector<std::string>{kConfName});
    EXPECT_EQ(ReadBytes(path), allowed[1]);

    std::printf(
        "kill rounds: %d; %ld writes done; file after the kill: %d old, %d off, %d on; "
        "%d kills left a temporary file (inside a write)\n",
        rounds, tally.writes, tally.original, tally.off, tally.on, tally.leftovers);
    UnmapViewOfFile(const_cast<LONG *>(counters));
    CloseHandle(block);
    CloseHandle(started);
    harness::RemoveTree(home);
}
