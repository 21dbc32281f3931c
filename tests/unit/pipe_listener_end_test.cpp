// Where the system has no pipe server at all, the listener ends instead of
// trying again every second for the life of the process.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>

#include "alerts/PipeListener.h"

namespace {

TEST(PipeListenerEndTest, OnlyAMissingPipeServerEndsTheChain) {
    struct Case {
        DWORD error;
        bool final;
    } cases[] = {
        {ERROR_CALL_NOT_IMPLEMENTED, true},  // the Windows 95 family
        {ERROR_PIPE_BUSY, false},           {ERROR_ACCESS_DENIED, false},
        {ERROR_NOT_ENOUGH_MEMORY, false},   {ERROR_NO_SYSTEM_RESOURCES, false},
        {ERROR_INVALID_PARAMETER, false},   {ERROR_SUCCESS, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(PipeCreationErrorIsFinal(c.error), c.final);
    }
}

std::atomic<int> requests{0};

HANDLE WINAPI NoPipeServer(LPCSTR, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPSECURITY_ATTRIBUTES) {
    ++requests;
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return INVALID_HANDLE_VALUE;
}

int Ignore(char *, std::uint32_t) { return 0; }

TEST(PipeListenerEndTest, ASystemWithoutPipeServerIsAskedOnce) {
    PipeListenerSettings settings;
    settings.pipeName = "\\\\.\\pipe\\bv_listener_end_" + std::to_string(GetCurrentProcessId());
    settings.createPipe = NoPipeServer;
    // Never set: the pauses run their full length.
    settings.stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    auto *listener = new CPipeListener(Ignore, settings);  // lives on, as in the program
    ASSERT_TRUE(listener->Start());
    // Tried again, the next requests would come after 10, 20 and 40 ms.
    Sleep(400);
    EXPECT_EQ(requests.load(), 1);
}

}  // namespace
