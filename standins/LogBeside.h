// Appends a record to a log file beside the running stand-in: how it was
// started, for the tests to read.
#pragma once

#include <windows.h>

#include <string>

// The path of `fileName` in the stand-in's own folder; empty when the
// program's path cannot be had.
inline std::string PathBesideSelf(const char *fileName) {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::string();
    std::string beside(path, length);
    beside.erase(beside.rfind('\\') + 1);
    return beside + fileName;
}

// True when the whole record was appended. Other calls may write at the same
// time: retries briefly while one holds the file.
inline bool AppendToLogBesideSelf(const char *fileName, const std::string &record) {
    const std::string log = PathBesideSelf(fileName);
    if (log.empty()) return false;
    for (int attempt = 0; attempt < 50; ++attempt) {
        HANDLE file = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            Sleep(20);
            continue;
        }
        DWORD written = 0;
        BOOL ok = WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
        CloseHandle(file);
        return ok && written == record.size();
    }
    return false;
}
