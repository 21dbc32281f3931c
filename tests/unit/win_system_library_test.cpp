// Libraries loaded on first use from the system folder, and only from there.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <string>

#include "win/Handles.h"
#include "win/SystemLibrary.h"

namespace {

std::string Lower(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string ModulePath(HMODULE module) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    return Lower(path);
}

std::string SystemFolder() {
    char folder[MAX_PATH] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    return Lower(folder);
}

TEST(SystemLibraryTest, LoadsFromTheSystemFolderOnly) {
    // The plant lies beside this program, where a plain load by name finds it.
    win::ScopedLibrary planted(LoadLibraryA("bv_plant.dll"));
    ASSERT_TRUE(planted) << "the planted library is not beside the tests";
    planted.Close();

    SetLastError(0xdeadbeef);
    win::ScopedLibrary refused(win::LoadSystemLibrary("bv_plant.dll"));
    EXPECT_FALSE(refused);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    win::ScopedLibrary sockets(win::LoadSystemLibrary("ws2_32.dll"));
    ASSERT_TRUE(sockets);
    EXPECT_EQ(ModulePath(sockets.Get()), SystemFolder() + "\\ws2_32.dll");
}

TEST(SystemLibraryTest, FindsFunctionsAndReportsWhatIsMissing) {
    win::LazySystemLibrary sockets("ws2_32.dll");
    auto hostName = sockets.Find<int(WINAPI *)(char *, int)>("gethostname");
    ASSERT_NE(hostName, nullptr);
    HMODULE loaded = GetModuleHandleA("ws2_32.dll");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(reinterpret_cast<void *>(hostName),
              reinterpret_cast<void *>(GetProcAddress(loaded, "gethostname")));

    struct Case {
        const char *library;
        const char *function;
        DWORD error;
    } cases[] = {
        {"ws2_32.dll", "NoSuchFunctionHere", ERROR_PROC_NOT_FOUND},
        {"bv_no_such_library.dll", "gethostname", ERROR_MOD_NOT_FOUND},
        // Beside the tests but not in the system folder: as missing.
        {"bv_plant.dll", "PlantedFunction", ERROR_MOD_NOT_FOUND},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.library) + " " + c.function);
        win::LazySystemLibrary library(c.library);
        // Asked twice: a failed load is tried again, never remembered as loaded.
        for (int attempt = 0; attempt < 2; ++attempt) {
            SetLastError(0xdeadbeef);
            EXPECT_EQ(library.Find<FARPROC>(c.function), nullptr);
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
}

}  // namespace
