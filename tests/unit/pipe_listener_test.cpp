// The alert pipe's listener through the real pipe, with a recording callback:
// what each read hands on, one delivery at a time, and a chain of instances
// that survives failures of the system.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "alerts/PipeListener.h"
#include "standins/PipeClient.h"
#include "tests/harness/Harness.h"

namespace {

const DWORD kArrivalTimeoutMs = 20000;

// Every call of the callback, as it came.
struct Delivery {
    std::string bytes;
    bool terminated;  // a byte 0 right after the data
};

class Recorder {
public:
    void Add(const char *data, std::uint32_t length) {
        if (holdFirstUntil_ != nullptr && !firstBegan_.exchange(true)) {
            SetEvent(firstBeganEvent_);
            WaitForSingleObject(holdFirstUntil_, kArrivalTimeoutMs);
        }
        const int inside = ++inside_;
        if (slow_) Sleep(2);
        {
            std::lock_guard<std::mutex> hold(mutex_);
            maxInside_ = std::max(maxInside_, inside);
            deliveries_.push_back({std::string(data, length), data[length] == '\0'});
            bytes_ += length;
        }
        --inside_;
        arrived_.notify_all();
    }
    bool WaitForDeliveries(size_t count) {
        std::unique_lock<std::mutex> hold(mutex_);
        return arrived_.wait_for(hold, std::chrono::milliseconds(kArrivalTimeoutMs),
                                 [&] { return deliveries_.size() >= count; });
    }
    bool WaitForBytes(size_t count) {
        std::unique_lock<std::mutex> hold(mutex_);
        return arrived_.wait_for(hold, std::chrono::milliseconds(kArrivalTimeoutMs),
                                 [&] { return bytes_ >= count; });
    }
    std::vector<Delivery> Deliveries() {
        std::lock_guard<std::mutex> hold(mutex_);
        return deliveries_;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const Delivery &d : Deliveries()) texts.push_back(d.bytes);
        return texts;
    }
    int MaxInside() {
        std::lock_guard<std::mutex> hold(mutex_);
        return maxInside_;
    }
    void SetSlow(bool slow) { slow_ = slow; }
    // The first delivery sets `began` and then waits in the callback until
    // `until` is set.
    void HoldFirstDelivery(HANDLE began, HANDLE until) {
        firstBeganEvent_ = began;
        holdFirstUntil_ = until;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Delivery> deliveries_;
    size_t bytes_ = 0;
    std::atomic<int> inside_{0};
    int maxInside_ = 0;
    std::atomic<bool> slow_{false};
    HANDLE firstBeganEvent_ = nullptr;
    HANDLE holdFirstUntil_ = nullptr;
    std::atomic<bool> firstBegan_{false};
};

// The listener calls a plain function: it reaches the test's recorder here.
// Listeners are never destroyed, so each test has a pipe of its own.
Recorder *currentRecorder = nullptr;

int Record(char *data, std::uint32_t length) {
    currentRecorder->Add(data, length);
    return 0;
}

std::string UniquePipe(const char *test) {
    static int counter = 0;
    return "\\\\.\\pipe\\bv_listener_" + std::string(test) + "_" + std::to_string(GetCurrentProcessId()) +
           "_" + std::to_string(++counter);
}

// A listener started on a pipe of its own, feeding a recorder of its own.
struct Listening {
    explicit Listening(const std::string &pipeName, CreatePipeFunction create = CreateNamedPipeA)
        : pipe(pipeName) {
        currentRecorder = &recorder;
        PipeListenerSettings settings;
        settings.pipeName = pipe;
        settings.createPipe = create;
        // Never set: another test may end the program's own stop.
        settings.stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        listener = new CPipeListener(Record, settings);  // lives on, as in the program
        started = listener->Start();
    }
    bool Send(const std::string &bytes) { return pipeclient::SendMessageTo(pipe, bytes, kArrivalTimeoutMs); }

    std::string pipe;
    Recorder recorder;
    CPipeListener *listener = nullptr;
    bool started = false;
};

// Connects as a client and closes again without writing.
bool ConnectAndClose(const std::string &pipe) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kArrivalTimeoutMs) {
        HANDLE client = CreateFileA(pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (client != INVALID_HANDLE_VALUE) return CloseHandle(client) != FALSE;
        Sleep(5);
    }
    return false;
}

// "INFO:Client 3 alert 17" → {3, 17}; {0, 0} for anything else.
std::pair<int, int> ClientAndNumber(const std::string &text) {
    int client = 0;
    int number = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "INFO:Client %d alert %d%c", &client, &number, &tail) != 2) return {0, 0};
    return {client, number};
}

// Each client's numbers in the order they were delivered.
std::map<int, std::vector<int>> NumbersByClient(const std::vector<std::string> &texts) {
    std::map<int, std::vector<int>> byClient;
    for (const std::string &text : texts) {
        auto parsed = ClientAndNumber(text);
        byClient[parsed.first].push_back(parsed.second);
    }
    return byClient;
}

std::vector<int> OneTo(int count) {
    std::vector<int> numbers;
    for (int i = 1; i <= count; ++i) numbers.push_back(i);
    return numbers;
}

TEST(PipeListenerTest, ClientThatWritesNothingCausesNoCallAndTheNextIsServed) {
    Listening l(UniquePipe("silent"));
    ASSERT_TRUE(l.started);
    ASSERT_TRUE(ConnectAndClose(l.pipe));
    ASSERT_TRUE(ConnectAndClose(l.pipe));
    ASSERT_TRUE(l.Send("INFO:next"));
    ASSERT_TRUE(l.Send("INFO:last"));
    ASSERT_TRUE(l.recorder.WaitForDeliveries(2));
    EXPECT_EQ(l.recorder.Texts(), (std::vector<std::string>{"INFO:next", "INFO:last"}));
}

// A client that connected first keeps its place while it writes as clients
// do, at once or nearly; one that stays silent past the hold gives it up, and
// the client after it is served meanwhile.
TEST(PipeListenerTest, AFirstClientKeepsItsPlaceOnlyWhileItIsAboutToWrite) {
    struct Case {
        const char *what;
        DWORD pauseMs;  // before the first client writes
        std::vector<std::string> order;
    } cases[] = {
        {"writes soon after connecting", 100, {"INFO:first", "INFO:second"}},
        {"silent past the hold", kFirstWriteHoldMs + 1500, {"INFO:second", "INFO:first"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Listening l(UniquePipe("hold"));
        ASSERT_TRUE(l.started);
        HANDLE first = INVALID_HANDLE_VALUE;
        ASSERT_TRUE(harness::WaitFor(
            [&] {
                first = CreateFileA(l.pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                return first != INVALID_HANDLE_VALUE;
            },
            kArrivalTimeoutMs, 5));
        const DWORD connected = GetTickCount();
        ASSERT_TRUE(l.Send("INFO:second"));
        if (c.pauseMs > kFirstWriteHoldMs) {
            EXPECT_TRUE(l.recorder.WaitForDeliveries(1)) << "the silent client held the next one back";
        }
        const DWORD spent = GetTickCount() - connected;
        if (spent < c.pauseMs) Sleep(c.pauseMs - spent);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(first, "INFO:first", 10, &written, nullptr));
        CloseHandle(first);
        ASSERT_TRUE(l.recorder.WaitForDeliveries(2));
        EXPECT_EQ(l.recorder.Texts(), c.order);
    }
}

TEST(PipeListenerTest, WhatAClientWritesArrivesWholeInPiecesOfAtMost511Bytes) {
    std::string long1200;
    for (int i = 0; i < 1200; ++i) long1200 += static_cast<char>('A' + i % 26);
    struct Case {
        const char *what;
        std::string bytes;
        size_t fewestPieces;
    } cases[] = {
        {"1,200 bytes", long1200, 3},
        {"a byte 0 inside keeps the full length", std::string("ERROR:abc\0def", 13), 1},
        {"exactly one read's worth", std::string(511, 'x'), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Listening l(UniquePipe("pieces"));
        ASSERT_TRUE(l.started);
        ASSERT_TRUE(l.Send(c.bytes));
        ASSERT_TRUE(l.recorder.WaitForBytes(c.bytes.size()));
        std::string joined;
        const std::vector<Delivery> pieces = l.recorder.Deliveries();
        for (const Delivery &piece : pieces) {
            EXPECT_GT(piece.bytes.size(), 0u);
            EXPECT_LE(piece.bytes.size(), 511u);
            EXPECT_TRUE(piece.terminated) << "each piece is followed by a byte 0";
            joined += piece.bytes;
        }
        EXPECT_GE(pieces.size(), c.fewestPieces);
        EXPECT_EQ(joined, c.bytes);
    }
}

// Connects as a client, trying again until an instance waits.
HANDLE ConnectTo(const std::string &pipe) {
    HANDLE client = INVALID_HANDLE_VALUE;
    harness::WaitFor(
        [&] {
            client = CreateFileA(pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            return client != INVALID_HANDLE_VALUE;
        },
        kArrivalTimeoutMs, 5);
    return client;
}

// Writes from a thread of its own and closes: under Wine a write returns only
// once it has been read.
std::thread WriteAndClose(HANDLE client, const std::string &bytes) {
    return std::thread([client, bytes] {
        DWORD written = 0;
        WriteFile(client, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(client);
    });
}

// A client's write longer than one read, then its next message on a
// connection made while the later pieces still wait (Windows buffers the
// write and lets the client go on at once; here the client connects twice
// first). The later pieces keep the turn the first piece took, ahead of the
// connection made meanwhile, so the client's messages keep their order.
TEST(PipeListenerTest, TheLaterPiecesOfALongWriteComeBeforeTheClientsNextMessage) {
    std::string long1200;
    for (int i = 0; i < 1200; ++i) long1200 += static_cast<char>('A' + i % 26);
    Listening l(UniquePipe("long"));
    ASSERT_TRUE(l.started);
    HANDLE first = ConnectTo(l.pipe);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = ConnectTo(l.pipe);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    std::thread longWriter = WriteAndClose(first, long1200);
    std::thread nextWriter = WriteAndClose(second, "INFO:next");
    longWriter.join();
    nextWriter.join();
    ASSERT_TRUE(l.recorder.WaitForBytes(long1200.size() + 9));
    std::string joined;
    std::string order;  // "511 bytes, 511 bytes, 178 bytes, INFO:next"
    for (const std::string &text : l.recorder.Texts()) {
        if (!order.empty()) order += ", ";
        if (text == "INFO:next") {
            order += text;
        } else {
            order += std::to_string(text.size()) + " bytes";
            joined += text;
        }
    }
    const std::string last = ", INFO:next";
    EXPECT_TRUE(order.size() > last.size() &&
                order.compare(order.size() - last.size(), last.size(), last) == 0)
        << "in this order: " << order;
    EXPECT_EQ(joined, long1200);
}

// A client that goes on writing while its first write is read: its turn
// covers the bytes that waited when the first piece was read, and then a
// client that connected meanwhile goes first. The later writes wait as
// overlapped writes do, in the pipe, ready to be read.
TEST(PipeListenerTest, AClientThatGoesOnWritingKeepsItsTurnOnlyForWhatWaitedAtItsStart) {
    Listening l(UniquePipe("endless"));
    ASSERT_TRUE(l.started);
    win::ScopedHandle began(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    win::ScopedHandle release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    l.recorder.HoldFirstDelivery(began.Get(), release.Get());
    struct ReleaseAtEnd {
        HANDLE event;
        ~ReleaseAtEnd() { SetEvent(event); }
    } releaseAtEnd{release.Get()};

    const std::string first(1022, 'a');  // two reads
    const std::string later(5 * 511, 'c');
    win::ScopedHandle firstDone(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    win::ScopedHandle laterDone(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED firstWrite = {};
    firstWrite.hEvent = firstDone.Get();
    OVERLAPPED laterWrite = {};
    laterWrite.hEvent = laterDone.Get();
    // Opened after the writes' records, so closed before them: a write left
    // pending ends with the handle.
    HANDLE writer = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(harness::WaitFor(
        [&] {
            writer = CreateFileA(l.pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED, nullptr);
            return writer != INVALID_HANDLE_VALUE;
        },
        kArrivalTimeoutMs, 5));
    win::ScopedHandle writerHandle(writer);
    const BOOL firstAtOnce = WriteFile(writer, first.data(), 1022, nullptr, &firstWrite);
    ASSERT_TRUE(firstAtOnce || GetLastError() == ERROR_IO_PENDING) << GetLastError();
    // The first piece is being delivered.
    ASSERT_EQ(WaitForSingleObject(began.Get(), kArrivalTimeoutMs), WAIT_OBJECT_0);

    // Another client connects and writes; once the next instance waits, its
    // connection has its place among the deliveries.
    HANDLE other = ConnectTo(l.pipe);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    std::thread otherWriter = WriteAndClose(other, "INFO:other");
    ASSERT_TRUE(ConnectAndClose(l.pipe));
    // The first client writes on.
    const BOOL laterAtOnce =
        WriteFile(writer, later.data(), static_cast<DWORD>(later.size()), nullptr, &laterWrite);
    ASSERT_TRUE(laterAtOnce || GetLastError() == ERROR_IO_PENDING) << GetLastError();
    SetEvent(release.Get());

    ASSERT_TRUE(l.recorder.WaitForBytes(first.size() + later.size() + 10));
    otherWriter.join();
    DWORD written = 0;
    EXPECT_TRUE(GetOverlappedResult(writer, &firstWrite, &written, TRUE));
    EXPECT_TRUE(GetOverlappedResult(writer, &laterWrite, &written, TRUE));
    std::string order;  // "a 511, a 511, INFO:other, c 511, ..."
    std::string joined;
    for (const std::string &text : l.recorder.Texts()) {
        if (!order.empty()) order += ", ";
        if (text == "INFO:other") {
            order += text;
        } else {
            order += text.substr(0, 1) + " " + std::to_string(text.size());
            joined += text;
        }
    }
    EXPECT_EQ(order.compare(0, 26, "a 511, a 511, INFO:other, "), 0) << "in this order: " << order;
    EXPECT_EQ(joined, first + later);
}

TEST(PipeListenerRulesTest, ATurnIsKeptForTheBytesThatWaitedAtItsStart) {
    struct Case {
        std::uint32_t left, read, after;
    } cases[] = {
        {1022, 511, 511}, {511, 511, 0}, {178, 511, 0}, {0, 511, 0}, {700, 1, 699},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.read));
        EXPECT_EQ(TurnBytesLeft(c.left, c.read), c.after);
    }
}

// A listener on a system that can make only so many threads: a successor
// starts only while fewer connections than the limit have a thread, so one
// can start only once another has ended.
class ThreadLimitedListener : public CPipeEventSink {
public:
    ThreadLimitedListener(const std::string &pipe, int limit) : chain_(Settings(pipe)), limit_(limit) {}

    bool StartConnection() override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (running_ >= limit_) {
                ++refused_;
                return false;
            }
            ++running_;
        }
        auto *connection = new CPipeConnection(this, &chain_);
        if (connection->StartThread()) return true;
        delete connection;
        std::lock_guard<std::mutex> hold(mutex_);
        --running_;
        return false;
    }
    void ConnectionEnded(CPipeConnection *connection) override {
        delete connection;
        std::lock_guard<std::mutex> hold(mutex_);
        --running_;
    }
    void DataReceived(char *data, std::uint32_t length) override { recorder.Add(data, length); }

    int Refused() {
        std::lock_guard<std::mutex> hold(mutex_);
        return refused_;
    }

    Recorder recorder;

private:
    static PipeListenerSettings Settings(const std::string &pipe) {
        PipeListenerSettings settings;
        settings.pipeName = pipe;
        settings.stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        return settings;
    }

    PipeChain chain_;
    std::mutex mutex_;
    int limit_;
    int running_ = 0;
    int refused_ = 0;
};

// Threads run out: the connection of the next client cannot start its
// successor while a client that connected before it, silent past the hold,
// writes late. The late writer's alert must not wait for that successor:
// its thread's end is what lets the successor start. Then the next client's
// alert follows, and the chain serves the one after.
TEST(PipeListenerTest, ASuccessorThatCannotStartHoldsNoLateWriterBack) {
    const std::string pipe = UniquePipe("threads");
    // Never destroyed: its threads keep pointers to it.
    auto *listener = new ThreadLimitedListener(pipe, 2);
    ASSERT_TRUE(listener->StartConnection());
    HANDLE late = ConnectTo(pipe);
    ASSERT_NE(late, INVALID_HANDLE_VALUE);
    HANDLE next = ConnectTo(pipe);
    ASSERT_NE(next, INVALID_HANDLE_VALUE);
    std::thread nextWriter = WriteAndClose(next, "INFO:next");
    EXPECT_TRUE(harness::WaitFor([&] { return listener->Refused() >= 2; }, kArrivalTimeoutMs))
        << "the successor was never refused";
    Sleep(kFirstWriteHoldMs + 500);  // the late writer's place is given up
    std::thread lateWriter = WriteAndClose(late, "INFO:late");

    const bool delivered = listener->recorder.WaitForDeliveries(2);
    // Left to end with the process when the listener has gone deaf.
    nextWriter.detach();
    lateWriter.detach();
    ASSERT_TRUE(delivered) << "the late writer waits for ever";
    EXPECT_EQ(listener->recorder.Texts(), (std::vector<std::string>{"INFO:late", "INFO:next"}));
    ASSERT_TRUE(pipeclient::SendMessageTo(pipe, "INFO:after", kArrivalTimeoutMs));
    ASSERT_TRUE(listener->recorder.WaitForDeliveries(3));
    EXPECT_EQ(listener->recorder.Texts().back(), "INFO:after");
}

TEST(PipeListenerTest, ClientsAtOnceNeverOverlapInTheCallback) {
    Listening l(UniquePipe("overlap"));
    ASSERT_TRUE(l.started);
    // A slow callback gives a second delivery every chance to overlap.
    l.recorder.SetSlow(true);
    const int perClient = 30;
    std::vector<std::thread> clients;
    std::atomic<int> failedSends{0};
    for (int c = 1; c <= 2; ++c) {
        clients.emplace_back([&, c] {
            for (int k = 1; k <= perClient; ++k)
                if (!l.Send("INFO:Client " + std::to_string(c) + " alert " + std::to_string(k)))
                    ++failedSends;
        });
    }
    for (std::thread &client : clients) client.join();
    EXPECT_EQ(failedSends, 0);
    ASSERT_TRUE(l.recorder.WaitForDeliveries(2 * perClient));
    EXPECT_EQ(l.recorder.MaxInside(), 1);
    auto byClient = NumbersByClient(l.recorder.Texts());
    EXPECT_EQ(byClient[1], OneTo(perClient));
    EXPECT_EQ(byClient[2], OneTo(perClient));
}

// Many engines' worth of clients, one connection per message, through the
// engine stand-in: nothing is lost and every client's order holds.
TEST(PipeListenerTest, SoakOfManyClientsLosesNothingAndKeepsEachClientsOrder) {
    const int clients = 20;
    const int perClient = 200;
    Listening l(UniquePipe("soak"));
    ASSERT_TRUE(l.started);
    const std::string standin =
        harness::WindowsPathOfUnix(harness::EnvironmentValue("BV_STANDINS_DIR")) + "\\Brimvault.exe";
    harness::Process sender =
        harness::Process::Start("\"" + standin + "\" --pipe " + l.pipe + " --clients " +
                                std::to_string(clients) + " --burst " + std::to_string(perClient));
    ASSERT_TRUE(sender.Started()) << standin;
    DWORD code = 0xdeadbeef;
    ASSERT_TRUE(sender.WaitForExit(300000, &code));
    EXPECT_EQ(code, 0u) << "the stand-in could not write every message";
    ASSERT_TRUE(l.recorder.WaitForDeliveries(clients * perClient));

    const std::vector<std::string> texts = l.recorder.Texts();
    EXPECT_EQ(texts.size(), static_cast<size_t>(clients * perClient));
    auto byClient = NumbersByClient(texts);
    EXPECT_EQ(byClient.count(0), 0u) << "a delivery that is not one whole message";
    for (int c = 1; c <= clients; ++c) EXPECT_EQ(byClient[c], OneTo(perClient)) << "client " << c;
    EXPECT_EQ(l.recorder.MaxInside(), 1);
}

TEST(PipeListenerTest, PausesGrowToAboutASecond) {
    const unsigned expected[] = {10, 20, 40, 80, 160, 320, 640, 1000, 1000};
    for (unsigned failures = 1; failures <= 9; ++failures)
        EXPECT_EQ(ListenerRetryPauseMs(failures), expected[failures - 1]) << failures << " failures";
    EXPECT_EQ(ListenerRetryPauseMs(1000), 1000u);
}

// The system's CreateNamedPipeA as one listener sees it: records every
// request and fails the ones the test asks for.
struct PipeRequest {
    DWORD openMode, pipeMode, maxInstances, outBuffer, inBuffer, timeoutMs;
    bool security;
};

struct FakeSystem {
    std::mutex mutex;
    std::vector<PipeRequest> requests;
    int failFrom = 0, failUntil = 0;  // requests [from, until), counted from 1, fail as "all instances busy"
    bool refusesRemoteFlag = false;   // as systems before the flag
};

// Each listener's system, by its pipe's name: a successor made after its test
// ended must not land in the next test's records. Never destroyed, like the
// listeners that call them.
std::mutex systemsMutex;
std::map<std::string, FakeSystem *> systems;

FakeSystem &SystemFor(const std::string &pipe) {
    std::lock_guard<std::mutex> hold(systemsMutex);
    FakeSystem *&system = systems[pipe];
    if (system == nullptr) system = new FakeSystem;
    return *system;
}

HANDLE WINAPI FakeCreatePipe(LPCSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outBuffer,
                             DWORD inBuffer, DWORD timeoutMs, LPSECURITY_ATTRIBUTES security) {
    FakeSystem &system = SystemFor(name);
    int number = 0;
    {
        std::lock_guard<std::mutex> hold(system.mutex);
        system.requests.push_back(
            {openMode, pipeMode, maxInstances, outBuffer, inBuffer, timeoutMs, security != nullptr});
        number = static_cast<int>(system.requests.size());
        if (system.refusesRemoteFlag && (pipeMode & PIPE_REJECT_REMOTE_CLIENTS) != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        if (number >= system.failFrom && number < system.failUntil) {
            SetLastError(ERROR_PIPE_BUSY);
            return INVALID_HANDLE_VALUE;
        }
    }
    return CreateNamedPipeA(name, openMode, pipeMode, maxInstances, outBuffer, inBuffer, timeoutMs, security);
}

TEST(PipeListenerTest, AnInstanceThatCannotBeMadeIsTriedAgainUntilOneWaits) {
    struct Case {
        const char *what;
        int failFrom, failUntil;
    } cases[] = {
        {"the first instance", 1, 5},
        {"a successor after two clients", 3, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pipe = UniquePipe("retry");
        FakeSystem &system = SystemFor(pipe);
        system.failFrom = c.failFrom;
        system.failUntil = c.failUntil;
        Listening l(pipe, FakeCreatePipe);
        ASSERT_TRUE(l.started);
        for (const char *text : {"INFO:one", "INFO:two", "INFO:three", "INFO:four"})
            ASSERT_TRUE(l.Send(text));
        ASSERT_TRUE(l.recorder.WaitForDeliveries(4));
        EXPECT_EQ(l.recorder.Texts(),
                  (std::vector<std::string>{"INFO:one", "INFO:two", "INFO:three", "INFO:four"}));
        // Every failed request was made, and the instance after them served.
        std::lock_guard<std::mutex> hold(system.mutex);
        EXPECT_GE(system.requests.size(), static_cast<size_t>(c.failUntil + 1));
    }
}

TEST(PipeListenerTest, RemoteClientsAreRefusedWhereTheSystemKnowsHow) {
    const DWORD plain = PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT;
    const DWORD refusing = plain | PIPE_REJECT_REMOTE_CLIENTS;
    struct Case {
        const char *what;
        bool systemRefusesFlag;
        std::vector<DWORD> modes;  // of the first three requests
    } cases[] = {
        {"a system that knows the flag", false, {refusing, refusing, refusing}},
        {"an older system: asked once, then never again", true, {refusing, plain, plain}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pipe = UniquePipe("remote");
        FakeSystem &system = SystemFor(pipe);
        system.refusesRemoteFlag = c.systemRefusesFlag;
        Listening l(pipe, FakeCreatePipe);
        ASSERT_TRUE(l.started);
        ASSERT_TRUE(l.Send("INFO:one"));
        ASSERT_TRUE(l.Send("INFO:two"));
        ASSERT_TRUE(l.Send("INFO:three"));
        ASSERT_TRUE(l.recorder.WaitForDeliveries(3));
        EXPECT_EQ(l.recorder.Texts(), (std::vector<std::string>{"INFO:one", "INFO:two", "INFO:three"}));

        // The last client's successor may still be on its way: look at the
        // instances that served the three.
        std::lock_guard<std::mutex> hold(system.mutex);
        ASSERT_GE(system.requests.size(), c.modes.size());
        std::vector<DWORD> modes;
        for (size_t i = 0; i < c.modes.size(); ++i) modes.push_back(system.requests[i].pipeMode);
        EXPECT_EQ(modes, c.modes);
        for (const PipeRequest &r : system.requests) {
            EXPECT_EQ(r.openMode, static_cast<DWORD>(PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED));
            EXPECT_EQ(r.maxInstances, static_cast<DWORD>(PIPE_UNLIMITED_INSTANCES));
            EXPECT_EQ(r.outBuffer, 0u);
            EXPECT_EQ(r.inBuffer, 0u);
            EXPECT_EQ(r.timeoutMs, 200u);
            EXPECT_FALSE(r.security);
        }
    }
}

}  // namespace
