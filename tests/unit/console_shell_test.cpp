// The shell route of the browser launch, with a stand-in for the shell: what
// it is asked, and that the caller's apartment is still there while it runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <string>

#include "console/ConsoleCommands.h"

namespace {

struct ShellRequest {
    int calls = 0;
    ULONG mask = 0;
    std::string verb, file;
    int show = 0;
    HRESULT apartment = E_FAIL;  // what CoInitializeEx answered inside the call
};
ShellRequest request;

BOOL WINAPI RecordingShell(SHELLEXECUTEINFOA *info) {
    ++request.calls;
    request.mask = info->fMask;
    request.verb = info->lpVerb != nullptr ? info->lpVerb : "<none>";
    request.file = info->lpFile != nullptr ? info->lpFile : "<none>";
    request.show = info->nShow;
    request.apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(request.apartment)) CoUninitialize();
    return TRUE;
}

// The apartment ends as soon as the call returns, so the shell must hand the
// address over before it does, also to a handler it would start
// asynchronously; a failure shows nothing.
TEST(ConsoleShellTest, TheShellFinishesTheHandOverInsideTheApartment) {
    request = ShellRequest{};
    OpenThroughShell("http://buildhost:6060", RecordingShell);
    ASSERT_EQ(request.calls, 1);
    EXPECT_EQ(request.mask & SEE_MASK_NOASYNC, static_cast<ULONG>(SEE_MASK_NOASYNC));
    EXPECT_EQ(request.mask & SEE_MASK_FLAG_NO_UI, static_cast<ULONG>(SEE_MASK_FLAG_NO_UI));
    EXPECT_EQ(request.verb, "open");
    EXPECT_EQ(request.file, "http://buildhost:6060");
    EXPECT_EQ(request.show, SW_SHOWMAXIMIZED);
    EXPECT_EQ(request.apartment, S_FALSE) << "the caller's single-threaded apartment is there";
}

}  // namespace
