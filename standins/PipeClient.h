// Writes to a named pipe as the backup engine does: one connection per
// message (connect, one write, close). Shared by the engine stand-in and the
// tests of the listener.
#pragma once

#include <windows.h>

#include <string>

namespace pipeclient {

// Connects to the pipe, writes the bytes in one write and closes. While no
// instance is free (all busy, or the server is between two instances or not
// up yet) it tries again until waitMs have passed. True when all was written.
inline bool SendMessageTo(const std::string &pipe, const std::string &bytes, DWORD waitMs) {
    const DWORD start = GetTickCount();
    HANDLE connection = INVALID_HANDLE_VALUE;
    for (;;) {
        connection = CreateFileA(pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (connection != INVALID_HANDLE_VALUE) break;
        const DWORD error = GetLastError();
        const DWORD spent = GetTickCount() - start;
        if (spent >= waitMs) return false;
        if (error == ERROR_PIPE_BUSY) {
            // Returns as soon as an instance waits, or after the time.
            WaitNamedPipeA(pipe.c_str(), waitMs - spent < 1000 ? waitMs - spent : 1000);
        } else {
            // No instance at all: nothing to wait on but time.
            Sleep(5);
        }
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(connection, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    CloseHandle(connection);
    return ok;
}

}  // namespace pipeclient
