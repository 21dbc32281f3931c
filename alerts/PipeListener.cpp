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

PipeInstanceSource::PipeInstanceSource(const PipeListenerSettings &settings)
    : name_(settings.pipeName),
      create_(settings.createPipe),
      stop_(settings.stop != nullptr ? settings.stop : win::ShutdownEvent()) {}

HANDLE PipeInstanceSource::Make() {
    auto create = [&](DWORD pipeMode) {
        return create_(name_.c_str(), PIPE_ACCESS_INBOUND, pipeMode, PIPE_UNLIMITED_INSTANCES, 0, 0,
                       kDefaultTimeoutMs, nullptr);
    };
    if (!remoteRefusalUnknown_) {
        SetLastError(ERROR_SUCCESS);
        HANDLE instance =
            create(PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS);
        if (instance != INVALID_HANDLE_VALUE || GetLastError() != ERROR_INVALID_PARAMETER) return instance;
        // Older than the flag: such a system never asks again.
        remoteRefusalUnknown_ = true;
    }
    return create(PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT);
}

bool PipeInstanceSource::PauseAfter(unsigned failures) const {
    return WaitForSingleObject(stop_, ListenerRetryPauseMs(failures)) == WAIT_TIMEOUT;
}

CPipeConnection::CPipeConnection(CPipeEventSink *owner, PipeInstanceSource *instances)
    : owner(owner), instances_(instances) {}

CPipeConnection::~CPipeConnection() {
    if (thread != nullptr) CloseHandle(thread);
}

bool CPipeConnection::StartThread() {
    thread = CreateThread(nullptr, 0, ThreadBody, this, 0, &threadId);
    return thread != nullptr;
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
        win::ScopedHandle instance(instances_->Make());
        if (instance) {
            if (ConnectNamedPipe(instance.Get(), nullptr)) return instance.Detach();
            const DWORD error = GetLastError();
            // A client that connected before the wait began counts as
            // connected, also one that has already closed its end again: what
            // it wrote can still be read.
            if (error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) return instance.Detach();
        }
        if (!instances_->PauseAfter(failures)) return INVALID_HANDLE_VALUE;
    }
}

int CPipeConnection::Run() {
    win::ScopedHandle instance(WaitForClient());
    if (!instance) return 0;
    // A fresh instance waits for the next client while this one is read.
    for (unsigned failures = 1; owner != nullptr && !owner->StartConnection(); ++failures) {
        if (!instances_->PauseAfter(failures)) return 0;
    }
    char buffer[kPipeReadSize + 1];
    DWORD read = 0;
    // A failed read is the normal end: the client has closed its end.
    while (ReadFile(instance.Get(), buffer, kPipeReadSize, &read, nullptr)) {
        buffer[read] = '\0';
        if (owner != nullptr) owner->DataReceived(buffer, read);
    }
    return 0;
}

CPipeListener::CPipeListener(PipeDataCallback callback, const PipeListenerSettings &settings)
    : callback(callback), instances_(settings) {}

CPipeListener::~CPipeListener() {
    ScopedLock hold(&listLock);
    for (CPipeConnection *connection : connections) delete connection;
    connections.clear();
}

bool CPipeListener::Start() { return StartConnection(); }

bool CPipeListener::KeepStarting() {
    for (unsigned failures = 1; !Start(); ++failures) {
        if (!instances_.PauseAfter(failures)) return false;
    }
    return true;
}

bool CPipeListener::StartConnection() {
    auto *connection = new CPipeConnection(this, &instances_);
    ScopedLock hold(&listLock);
    connections.push_back(connection);
    if (connection->StartThread()) return true;
    // No thread will ever end it: take it back out at once.
    connections.pop_back();
    delete connection;
    return false;
}

void CPipeListener::ConnectionEnded(CPipeConnection *connection) {
    {
        ScopedLock hold(&listLock);
        connections.remove(connection);
    }
    delete connection;
}

void CPipeListener::DataReceived(char *data, std::uint32_t length) {
    win::FifoLock::Hold hold(dispatchLock);
    if (callback != nullptr) callback(data, length);
}
