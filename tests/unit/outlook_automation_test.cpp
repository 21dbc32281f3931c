// Closing and restarting the mail program against our automation server
// stand-in (standins/Outlook.cpp), which the tests register in the prefix as
// "Outlook.Application". Each operation runs on a thread of its own, as the
// pipe's connection threads run it; what it writes to standard output is
// captured, and what it asked for is read from the stand-in's log.
#include <windows.h>

#include <objbase.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "outlook/OutlookAutomation.h"
#include "tests/harness/MailStandIn.h"

namespace {

using harness::MailStandIn;
using Lines = std::vector<std::string>;

const char kBefore[] = "#### Before Quitting ####::\n";
const char kAfter[] = "#### After Quitting ####::\n";
const DWORD kEndWaitMs = 20000;

// Everything the tray asks for when it restarts the program, in order.
const Lines kStartCalls = {
    "GetNamespace method VT_BSTR:\"MAPI\"",
    "Logon method VT_ERROR:0x80020004 VT_ERROR:0x80020004 VT_ERROR:0x80020004 VT_ERROR:0x80020004",
    "Folders get",
    "GetFirst method",
    "Display method",
};

enum class Caller { Plain, SingleThreaded, MultiThreaded };

// What one operation left behind on its thread.
struct Outcome {
    std::string output;  // written to standard output
    int depth = -1;      // initialisations of the object library the thread still held
};

// How many initialisations the thread holds (each S_FALSE shows one more);
// -1 when it lives in the other kind of apartment. Unwinds them all.
int InitDepth(DWORD kind) {
    for (int depth = 0;; ++depth) {
        const HRESULT result = CoInitializeEx(nullptr, kind);
        if (result == S_OK) {
            CoUninitialize();
            return depth;
        }
        if (result != S_FALSE) return -1;
        CoUninitialize();  // this probe
        CoUninitialize();  // one that was there
    }
}

std::string CaptureStandardOutput(void (*operation)()) {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path =
        std::string(folder) + "bv-outlook-output-" + std::to_string(GetCurrentThreadId());
    std::fflush(stdout);
    const int saved = _dup(_fileno(stdout));
    const int file = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    _dup2(file, _fileno(stdout));
    _close(file);
    operation();
    std::fflush(stdout);
    _dup2(saved, _fileno(stdout));
    _close(saved);
    const std::string text = harness::ReadTextFile(path);
    DeleteFileA(path.c_str());
    return text;
}

// Runs the operation on a new thread. A caller with an apartment of its own
// initialises the library first; whileHeld then runs before that is undone,
// while a reference the operation failed to release would still be alive.
Outcome RunOnOwnThread(void (*operation)(), Caller caller = Caller::Plain,
                       const std::function<void()> &whileHeld = nullptr) {
    Outcome outcome;
    std::thread worker([&] {
        const DWORD kind = caller == Caller::MultiThreaded ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED;
        if (caller != Caller::Plain) CoInitializeEx(nullptr, kind);
        outcome.output = CaptureStandardOutput(operation);
        if (whileHeld) whileHeld();
        outcome.depth = InitDepth(kind) - (caller == Caller::Plain ? 0 : 1);
    });
    worker.join();
    return outcome;
}

std::string StartLine(DWORD id, bool embedding) {
    return "start pid=" + std::to_string(id) + " embedding=" + (embedding ? "1" : "0");
}

// ---- Closing ----

TEST(OutlookClose, QuitsTheRunningInstanceOrOneStartedForIt) {
    struct Case {
        const char *name;
        bool running;
        std::string output;
    };
    const Case cases[] = {
        {"running: asked through the running instance, silently", true, ""},
        {"not running: a new instance, the quit request between two lines", false,
         std::string(kBefore) + kAfter},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MailStandIn mail("C:\\bv-mail-close");
        ASSERT_TRUE(mail.Register());
        const DWORD user = c.running ? mail.StartAsUser() : 0;
        if (c.running) {
            ASSERT_NE(user, 0u);
        }

        const Outcome outcome = RunOnOwnThread(CloseOutlook);
        EXPECT_EQ(outcome.output, c.output);
        EXPECT_EQ(outcome.depth, 0);
        EXPECT_EQ(mail.Calls(), Lines{"Quit method"});
        // Exactly one instance, the user's where there was one, and Quit ended it.
        const std::vector<DWORD> ids = mail.StartedIds();
        ASSERT_EQ(ids.size(), 1u);
        if (c.running) {
            EXPECT_EQ(ids[0], user);
        }
        EXPECT_EQ(mail.Log().front(), StartLine(ids[0], !c.running));
        EXPECT_TRUE(mail.WaitForEnd(ids[0], kEndWaitMs));
    }
}

// ---- Restarting ----

TEST(OutlookStart, LogsOnAndShowsTheFirstFolderWhetherOrNotItRuns) {
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "already running" : "not running");
        MailStandIn mail("C:\\bv-mail-start");
        ASSERT_TRUE(mail.Register());
        const DWORD user = running ? mail.StartAsUser() : 0;
        if (running) {
            ASSERT_NE(user, 0u);
        }

        // Read while the caller's apartment still holds whatever was not let go.
        Lines log;
        const Outcome outcome =
            RunOnOwnThread(StartOutlook, Caller::SingleThreaded, [&] { log = mail.Log(); });
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(outcome.depth, 0);
        const std::vector<DWORD> ids = mail.StartedIds();
        ASSERT_EQ(ids.size(), 1u);
        if (running) {
            EXPECT_EQ(ids[0], user);
        }
        // The calls, then every object let go: folder, collection, namespace,
        // application, in that order.
        Lines expected = {StartLine(ids[0], !running)};
        expected.insert(expected.end(), kStartCalls.begin(), kStartCalls.end());
        expected.insert(expected.end(),
                        {"release Folder", "release Folders", "release Namespace", "disconnect Application"});
        EXPECT_EQ(log, expected);

        // The folder's window keeps it running; the next close reaches it.
        EXPECT_FALSE(mail.WaitForEnd(ids[0], 0));
        EXPECT_EQ(RunOnOwnThread(CloseOutlook).output, "");
        EXPECT_TRUE(mail.WaitForEnd(ids[0], kEndWaitMs));
        EXPECT_EQ(mail.StartedIds().size(), 1u);
    }
}

// ---- When the program cannot be reached ----

TEST(OutlookAutomation, UnreachableProgramWritesOnlyTheCloseErrorLine) {
    struct Case {
        const char *name;
        bool registered;
        bool programPresent;
        std::string closeOutput;
    };
    const Case cases[] = {
        {"not registered", false, true, "#### The error CreateDispatch() failed w/error 0x800401f3 ####::\n"},
        // The code as Wine's automation service reports a missing server program.
        {"registered, program removed", true, false,
         "#### The error CreateDispatch() failed w/error 0x80040154 ####::\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MailStandIn mail("C:\\bv-mail-unreachable");
        if (c.registered) {
            ASSERT_TRUE(mail.Register());
        }
        if (!c.programPresent) {
            ASSERT_TRUE(DeleteFileA(mail.Exe().c_str()));
        }

        const Outcome closed = RunOnOwnThread(CloseOutlook);
        EXPECT_EQ(closed.output, c.closeOutput);
        EXPECT_EQ(closed.depth, 0);
        const Outcome started = RunOnOwnThread(StartOutlook);
        EXPECT_EQ(started.output, "");
        EXPECT_EQ(started.depth, 0);
        EXPECT_EQ(mail.Log(), Lines{});
    }
}

// A caller that has its own apartment on the thread keeps it as it was.
TEST(OutlookAutomation, CallerApartmentIsLeftAsFound) {
    MailStandIn mail("C:\\bv-mail-apartment");
    ASSERT_TRUE(mail.Register());
    for (const Caller caller : {Caller::SingleThreaded, Caller::MultiThreaded}) {
        SCOPED_TRACE(caller == Caller::SingleThreaded ? "single-threaded" : "multithreaded");
        const Outcome outcome = RunOnOwnThread(CloseOutlook, caller);
        EXPECT_EQ(outcome.output, std::string(kBefore) + kAfter);
        EXPECT_EQ(outcome.depth, 0);
    }
    EXPECT_EQ(mail.Calls(), (Lines{"Quit method", "Quit method"}));
}

// ---- A member that fails after the program was reached ----

TEST(OutlookAutomation, FailingMemberEndsTheOperationAndTheNextOneWorks) {
    struct Case {
        const char *failures;  // the stand-in's switches
        void (*operation)();
        bool running;  // a user's instance runs before the call
        std::string output;
        size_t calls;    // how far the operation got, counted in its calls
        Lines released;  // what the stand-in saw let go, in order
        bool endsAlone;  // nothing keeps the instance running any more
    };
    const Lines application = {"disconnect Application"};
    const Lines mapi = {"release Namespace", "disconnect Application"};
    const Lines folders = {"release Folders", "release Namespace", "disconnect Application"};
    const Lines folder = {"release Folder", "release Folders", "release Namespace", "disconnect Application"};
    const Case cases[] = {
        {"GetNamespace", StartOutlook, false,
         "#### The error GetNamespace() failed w/error 0x80004005 ####::\n", 1, application, true},
        {"GetNamespace nothing", StartOutlook, false,
         "#### The error GetNamespace() failed w/error 0x80020005 ####::\n", 1, application, true},
        {"Logon 0x80040111", StartOutlook, false, "#### The error Logon() failed w/error 0x80040111 ####::\n",
         2, mapi, true},
        {"Folders", StartOutlook, true, "#### The error Folders() failed w/error 0x80004005 ####::\n", 3,
         mapi, false},
        {"Folders nothing", StartOutlook, false,
         "#### The error Folders() failed w/error 0x80020005 ####::\n", 3, mapi, true},
        {"GetFirst nothing", StartOutlook, false,
         "#### The error GetFirst() failed w/error 0x80020005 ####::\n", 4, folders, true},
        {"Display 0x80070005", StartOutlook, false,
         "#### The error Display() failed w/error 0x80070005 ####::\n", 5, folder, true},
        {"Quit", CloseOutlook, false,
         std::string(kBefore) + "#### The error Quit() failed w/error 0x80004005 ####::\n", 1, application,
         true},
        {"Quit 0x80040119", CloseOutlook, true, "#### The error Quit() failed w/error 0x80040119 ####::\n", 1,
         application, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.failures) + (c.running ? ", running" : ", not running"));
        MailStandIn mail("C:\\bv-mail-failure");
        ASSERT_TRUE(mail.Register());
        mail.SetFailures(std::string(c.failures) + "\n");
        const DWORD user = c.running ? mail.StartAsUser() : 0;
        if (c.running) {
            ASSERT_NE(user, 0u);
        }

        // Checked while the caller's apartment still holds whatever the
        // operation did not let go: a started instance ends by itself.
        Lines released;
        bool ended = false;
        const Outcome failed = RunOnOwnThread(c.operation, Caller::SingleThreaded, [&] {
            released = mail.Releases();
            ended = c.endsAlone && mail.WaitForEnd(mail.StartedIds().front(), kEndWaitMs);
        });
        EXPECT_EQ(failed.output, c.output);
        EXPECT_EQ(released, c.released);
        EXPECT_EQ(ended, c.endsAlone);
        EXPECT_EQ(failed.depth, 0);
        const Lines expected = c.operation == CloseOutlook
                                   ? Lines{"Quit method"}
                                   : Lines(kStartCalls.begin(), kStartCalls.begin() + c.calls);
        const Lines calls = mail.Calls();
        ASSERT_EQ(calls.size(), expected.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            // The failing call carries its outcome after the arrow.
            EXPECT_EQ(calls[i].substr(0, calls[i].find(" -> ")), expected[i]);
        }
        const DWORD first = mail.StartedIds().front();

        // The program goes on: the next restart and close work in full.
        mail.SetFailures("");
        mail.ClearLog();
        EXPECT_EQ(RunOnOwnThread(StartOutlook).output, "");
        EXPECT_EQ(RunOnOwnThread(CloseOutlook).output, "");
        Lines full = kStartCalls;
        full.push_back("Quit method");
        EXPECT_EQ(mail.Calls(), full);
        for (DWORD id : mail.StartedIds()) EXPECT_TRUE(mail.WaitForEnd(id, kEndWaitMs));
        if (!c.endsAlone) {
            EXPECT_TRUE(mail.WaitForEnd(first, kEndWaitMs));
        }
    }
}

}  // namespace
