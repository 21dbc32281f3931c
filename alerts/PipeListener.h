// The server side of the alert pipe. One instance of the pipe always waits
// for the next client; each client that connects gets an instance and a
// thread of its own, which reads whatever it writes and hands every read, as
// it arrives, to one callback. The pipe carries data inwards only: the tray
// never answers a client.
//
// The chain of instances: the first is made by Start; each instance, as soon
// as a client has connected to it, makes its successor. Where an instance or
// its thread cannot be made, or the wait for a client fails, the thread tries
// again after a pause, so a waiting instance always comes back; only where
// the system has no pipe server at all does the chain end.
//
// Thread rules: the callback runs on connection threads, one delivery at a
// time. A connection's first delivery takes its turn in the order the clients
// connected: a client makes its next connection only once this one has been
// read, so each client's messages keep their order however the threads are
// scheduled. A connection keeps its turn from one read to the next for the
// bytes that waited when the turn's first piece was read, so the later pieces
// of a long write come before anything connected meanwhile; what its client
// writes after that takes a new turn, so that a client that goes on writing
// cannot starve the other connections. A client writes as soon as it has connected;
// one that has written nothing after kFirstWriteHoldMs gives its place up, so
// that a silent client cannot hold the deliveries after it back, and what it
// writes later takes its turn as it arrives, as later reads of any connection
// do once nothing more of theirs waits.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <string>

#include "core/LockRanks.h"
#include "win/FifoLock.h"
#include "win/Handles.h"
#include "win/Locks.h"

// The engine writes here; branding never changes the name.
constexpr char kAlertPipeName[] = "\\\\.\\pipe\\Brimvault_Message";

// A read asks for at most this many bytes; the byte after them is set to 0.
constexpr std::uint32_t kPipeReadSize = 511;

// How long a connected client's place among the deliveries is kept for its
// first write.
constexpr unsigned kFirstWriteHoldMs = 500;

// The bytes a delivery turn is still kept for, once a read of `read` bytes
// was delivered in it while `left` were: never below 0.
std::uint32_t TurnBytesLeft(std::uint32_t left, std::uint32_t read);

// Called once for every completed read with the bytes read, followed by a
// byte 0, and their count. The result is ignored.
typedef int (*PipeDataCallback)(char *data, std::uint32_t length);

// CreateNamedPipeA's shape, so that a test can stand in for the system.
typedef HANDLE(WINAPI *CreatePipeFunction)(LPCSTR, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                                           LPSECURITY_ATTRIBUTES);

// The pause before the next try after `failures` tries in a row (at least 1)
// have failed: 10 ms, doubling up to one second.
unsigned ListenerRetryPauseMs(unsigned failures);

// Whether an instance that could not be made, failing with `error`, ends the
// chain for good: the Windows 95 family has no pipe server
// (ERROR_CALL_NOT_IMPLEMENTED), and trying again would only wake the listener
// every second for the life of the process. Every other error is tried again.
bool PipeCreationErrorIsFinal(std::uint32_t error);

struct PipeListenerSettings {
    std::string pipeName = kAlertPipeName;
    CreatePipeFunction createPipe = CreateNamedPipeA;
    // Ends the pauses between tries and with them the chain; null for the
    // program's end (win::ShutdownEvent).
    HANDLE stop = nullptr;
};

// What the connections of one listener share: how instances are made, the
// pause between tries, and the order of their deliveries.
class PipeChain {
public:
    explicit PipeChain(const PipeListenerSettings &settings);

    // A new instance, or INVALID_HANDLE_VALUE: inbound only, byte stream,
    // blocking, overlapped (so that a wait can be bounded), unlimited instances, the system's buffer sizes, a
    // 200 ms default time-out, and no clients from other machines. Systems older than that refusal reject its
    // flag; there instances are made without it.
    HANDLE MakeInstance();
    // Waits before the next try; false when the stop came first.
    bool PauseAfter(unsigned failures) const;

    // Deliveries take their turns here.
    win::FifoLock deliveryTurns{lockrank::kDeliveryTurn, "deliveryTurns"};

private:
    std::string name_;
    CreatePipeFunction create_;
    HANDLE stop_;
    std::atomic<bool> flagRejected_{false};
};

class CPipeConnection;

// What a connection reports to its owner.
class CPipeEventSink {
public:
    // Makes a new instance wait for the next client; true when its thread runs.
    virtual bool StartConnection() = 0;
    virtual void ConnectionEnded(CPipeConnection *connection) = 0;
    // A read has completed: length bytes, followed by a byte 0.
    virtual void DataReceived(char *data, std::uint32_t length) = 0;

protected:
    ~CPipeEventSink() = default;
};

// One pipe instance with the thread that serves it. Deleted on its own thread
// once it has ended.
class CPipeConnection {
public:
    CPipeConnection(CPipeEventSink *owner, PipeChain *chain);
    ~CPipeConnection();
    CPipeConnection(const CPipeConnection &) = delete;
    CPipeConnection &operator=(const CPipeConnection &) = delete;

    // Makes the connection's event and starts its thread; false when either
    // cannot be made.
    bool StartThread();
    // Serves one client on the connection's own thread: waits for it, has the
    // successor made, reads until the client has gone. Always 0.
    int Run();

private:
    static DWORD WINAPI ThreadBody(LPVOID self);
    // A connected instance; an invalid one when the chain must end.
    HANDLE WaitForClient();
    enum class ReadResult { Data, StillWaiting, Ended };
    // Begins a read of at most kPipeReadSize bytes and waits for it at most
    // waitMs; after StillWaiting the read goes on and FinishRead waits again.
    ReadResult BeginRead(HANDLE instance, char *buffer, DWORD waitMs, DWORD *read);
    ReadResult FinishRead(HANDLE instance, DWORD waitMs, DWORD *read);
    // How many more of the client's bytes wait to be read; 0 when unknown.
    static std::uint32_t BytesWaiting(HANDLE instance);

    DWORD threadId = 0;
    win::ScopedHandle thread_;
    // The instance's one operation at a time: its connection, then each read.
    OVERLAPPED io_ = {};
    win::ScopedHandle ioEvent_;
    CPipeEventSink *owner;
    PipeChain *chain_;
};

// Lives until the process ends: its connection threads keep pointers to it.
class CPipeListener : public CPipeEventSink {
public:
    explicit CPipeListener(PipeDataCallback callback, const PipeListenerSettings &settings = {});
    virtual ~CPipeListener();
    CPipeListener(const CPipeListener &) = delete;
    CPipeListener &operator=(const CPipeListener &) = delete;

    // Makes the first instance wait; true when its thread runs.
    bool Start();
    // Start, tried again after a pause until a thread runs or the stop comes.
    bool KeepStarting();

    bool StartConnection() override;
    void ConnectionEnded(CPipeConnection *connection) override;
    void DataReceived(char *data, std::uint32_t length) override;

private:
    std::list<CPipeConnection *> connections;  // guarded by listLock
    // Held around every call of the callback; taken before any lock the
    // callback takes.
    win::CriticalSectionLock dispatchLock{lockrank::kDispatch, "dispatchLock"};
    win::CriticalSectionLock listLock{lockrank::kConnectionList, "listLock"};
    PipeDataCallback callback;
    PipeChain chain_;
};
