#include "alerts/PipeListener.h"

#include <algorithm>

#include "win/Handles.h"
#include "win/Shutdown.h"

#ifndef PIPE_REJECT_REMOTE_CLIENTS
#define PIPE_REJECT_REMOTE_CLIENTS 0x00000008
#endif

namespace {

constexpr unsigned kFirstPauseMs = 10;
constexpr unsigned kLongestPauseMs = 1000;
constexpr DWORD kDefaultTimeoutMs = 200;

}  // namespace

unsigned ListenerRetryPauseMs(unsigned failures) {
    unsigned pause = kFirstPauseMs;
    for (unsigned i = 1; i < failures && pause < kLongestPauseMs; ++i) pause *= 2;
    return std::min(pause, kLongestPauseMs);
}

bool PipeCreationErrorIsFinal(std::uint32_t error) { return error == ERROR_CALL_NOT_IMPLEMENTED; }

std::uint32_t TurnBytesLeft(std::uint32_t left, std::uint32_t read) { return left > read ? left - read : 0; }

PipeChain::PipeChain(const PipeListenerSettings &settings)
    : name_(settings.pipeName),
      create_(settings.createPipe),
      stop_(settings.stop != nullptr ? settings.stop : win::ShutdownEvent()) {}

HANDLE PipeChain::MakeInstance() {
    auto create = [&](DWORD pipeMode) {
        return create_(name_.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED, pipeMode,
                       PIPE_UNLIMITED_INSTANCES, 0, 0, kDefaultTimeoutMs, nullptr);
    };
    if (!flagRejected_) {
        SetLastError(ERROR_SUCCESS);
        HANDLE instance =
            create(PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS);
        if (instance != INVALID_HANDLE_VALUE || GetLastError() != ERROR_INVALID_PARAMETER) return instance;
        // Older than the flag: such a system never asks again.
        flagRejected_ = true;
    }
    return create(PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT);
}

bool PipeChain::PauseAfter(unsigned failures) const {
    return WaitForSingleObject(stop_, ListenerRetryPauseMs(failures)) == WAIT_TIMEOUT;
}

CPipeConnection::CPipeConnection(CPipeEventSink *owner, PipeChain *chain) : owner(owner), chain_(chain) {}

CPipeConnection::~CPipeConnection() = default;

bool CPipeConnection::StartThread() {
    ioEvent_.Attach(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!ioEvent_) return false;
    io_.hEvent = ioEvent_.Get();
    thread_.Attach(CreateThread(nullptr, 0, ThreadBody, this, 0, &threadId));
    return thread_.IsValid();
}

DWORD WINAPI CPipeConnection::ThreadBody(LPVOID self) {
    auto *connection = static_cast<CPipeConnection *>(self);
    const int result = connection->Run();
    // The owner deletes the connection: nothing of it may be touched after.
    if (connection->owner != nullptr) connection->owner->ConnectionEnded(connection);
    return static_cast<DWORD>(result);
}

HANDLE CPipeConnection::WaitForClient() {
    for (unsigned failures = 1;; ++failures) {
        win::ScopedHandle instance(chain_->MakeInstance());
        if (instance) {
            if (ConnectNamedPipe(instance.Get(), &io_)) return instance.Detach();
            const DWORD error = GetLastError();
            DWORD unused = 0;
            if (error == ERROR_IO_PENDING && GetOverlappedResult(instance.Get(), &io_, &unused, TRUE))
                return instance.Detach();
            // A client that connected before the wait began counts as
            // connected, also one that has already closed its end again: what
            // it wrote can still be read.
            if (error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) return instance.Detach();
        } else if (PipeCreationErrorIsFinal(GetLastError())) {
            return INVALID_HANDLE_VALUE;
        }
        if (!chain_->PauseAfter(failures)) return INVALID_HANDLE_VALUE;
    }
}

int CPipeConnection::Run() {
    win::ScopedHandle instance(WaitForClient());
    if (!instance) return 0;
    // A fresh instance waits for the next client while this one is read. The
    // client's place among the deliveries is taken before anything is read,
    // right before each try to start the successor, so that its next
    // connection cannot overtake this one; it is given up before each pause,
    // so that a successor that cannot start (no thread can be made) holds up
    // no other connection's delivery, and with it the end of its thread.
    win::FifoLock::Ticket turn = chain_->deliveryTurns.Reserve();
    for (unsigned failures = 1; owner != nullptr && !owner->StartConnection(); ++failures) {
        chain_->deliveryTurns.Cancel(turn);
        if (!chain_->PauseAfter(failures)) return 0;
        turn = chain_->deliveryTurns.Reserve();
    }
    char buffer[kPipeReadSize + 1];
    DWORD read = 0;
    bool placeKept = true;
    ReadResult result = BeginRead(instance.Get(), buffer, kFirstWriteHoldMs, &read);
    if (result == ReadResult::StillWaiting) {
        // A silent client: the clients after it go first.
        chain_->deliveryTurns.Cancel(turn);
        placeKept = false;
        result = FinishRead(instance.Get(), INFINITE, &read);
    }
    // A failed read is the normal end: the client has closed its end. The
    // turn is kept for the bytes that waited when its first piece was read,
    // so that the later pieces of a write longer than one read come before
    // its next message; for no more, so that a client that goes on writing
    // cannot keep the other connections waiting.
    bool inTurn = false;
    std::uint32_t turnLeft = 0;
    while (result == ReadResult::Data) {
        buffer[read] = '\0';
        if (!inTurn) {
            // Counted before the wait for the turn: what is written meanwhile
            // takes a turn of its own.
            turnLeft = BytesWaiting(instance.Get());
            if (!placeKept) turn = chain_->deliveryTurns.Reserve();
            chain_->deliveryTurns.Enter(turn);
            inTurn = true;
        } else {
            turnLeft = TurnBytesLeft(turnLeft, read);
        }
        placeKept = false;
        if (owner != nullptr) owner->DataReceived(buffer, read);
        if (turnLeft == 0) {
            chain_->deliveryTurns.Leave();
            inTurn = false;
        }
        result = BeginRead(instance.Get(), buffer, INFINITE, &read);
    }
    if (inTurn) chain_->deliveryTurns.Leave();
    if (placeKept) chain_->deliveryTurns.Cancel(turn);
    return 0;
}

CPipeConnection::ReadResult CPipeConnection::BeginRead(HANDLE instance, char *buffer, DWORD waitMs,
                                                       DWORD *read) {
    if (!ReadFile(instance, buffer, kPipeReadSize, nullptr, &io_) && GetLastError() != ERROR_IO_PENDING)
        return ReadResult::Ended;
    return FinishRead(instance, waitMs, read);
}

CPipeConnection::ReadResult CPipeConnection::FinishRead(HANDLE instance, DWORD waitMs, DWORD *read) {
    if (waitMs != INFINITE && WaitForSingleObject(ioEvent_.Get(), waitMs) == WAIT_TIMEOUT)
        return ReadResult::StillWaiting;
    // Waits on for the result, so the buffer is never left to a read that
    // goes on.
    *read = 0;
    return GetOverlappedResult(instance, &io_, read, TRUE) ? ReadResult::Data : ReadResult::Ended;
}

std::uint32_t CPipeConnection::BytesWaiting(HANDLE instance) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(instance, nullptr, 0, nullptr, &waiting, nullptr)) return 0;
    return waiting;
}

CPipeListener::CPipeListener(PipeDataCallback callback, const PipeListenerSettings &settings)
    : callback(callback), chain_(settings) {}

CPipeListener::~CPipeListener() {
    win::ScopedLock hold(&listLock);
    for (CPipeConnection *connection : connections) delete connection;
    connections.clear();
}

bool CPipeListener::Start() { return StartConnection(); }

bool CPipeListener::KeepStarting() {
    for (unsigned failures = 1; !Start(); ++failures) {
        if (!chain_.PauseAfter(failures)) return false;
    }
    return true;
}

bool CPipeListener::StartConnection() {
    auto *connection = new CPipeConnection(this, &chain_);
    win::ScopedLock hold(&listLock);
    connections.push_back(connection);
    if (connection->StartThread()) return true;
    // No thread will ever end it: take it back out at once.
    connections.pop_back();
    delete connection;
    return false;
}

void CPipeListener::ConnectionEnded(CPipeConnection *connection) {
    {
        win::ScopedLock hold(&listLock);
        connections.remove(connection);
    }
    delete connection;
}

void CPipeListener::DataReceived(char *data, std::uint32_t length) {
    win::ScopedLock hold(&dispatchLock);
    if (callback != nullptr) callback(data, length);
}
