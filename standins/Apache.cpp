// Stands in for the web server's program: records how it was called, one line
// per call in Apache.log beside itself, and ends.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    std::string log(path, length);
    log.erase(log.rfind('\\') + 1);
    log += "Apache.log";
    // Other calls may write at the same time; retry briefly while one holds it.
    for (int attempt = 0; attempt < 50; ++attempt) {
        HANDLE file = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            Sleep(20);
            continue;
        }
        std::string line = std::string(GetCommandLineA()) + "\r\n";
        DWORD written = 0;
        BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
        return ok && written == line.size() ? 0 : 1;
    }
    return 1;
}
