// Shared by the configuration tests: a scratch install folder on the
// prefix's C: drive, removed with everything in it when the test ends.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/harness/Harness.h"

namespace configtest {

using harness::RemoveTree;

// A fresh folder with blanks in its name, under the user's temp folder or
// under the given parent.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string &parent = std::string()) {
        static int counter = 0;
        std::string base = parent;
        if (base.empty()) {
            char temp[MAX_PATH] = {};
            GetTempPathA(MAX_PATH, temp);
            base = temp;
            if (!base.empty() && base.back() == '\\') base.pop_back();
        }
        path_ =
            base + "\\bv config " + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        RemoveTree(path_);
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~ScratchFolder() { RemoveTree(path_); }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::string &Path() const { return path_; }
    std::string At(const std::string &relative) const { return path_ + "\\" + relative; }

    bool MakeFolder(const std::string &relative) const {
        return CreateDirectoryA(At(relative).c_str(), nullptr) != FALSE;
    }
    bool WriteFile(const std::string &relative, const std::string &bytes) const {
        HANDLE file = CreateFileA(At(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        DWORD wrote = 0;
        const bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                        wrote == bytes.size();
        CloseHandle(file);
        return ok;
    }
    // The file's bytes; "<missing>" when it cannot be read.
    std::string ReadFile(const std::string &relative) const {
        HANDLE file = CreateFileA(At(relative).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return "<missing>";
        std::string bytes;
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
        CloseHandle(file);
        return bytes;
    }
    // The names in a folder, "." and ".." left out, in the order found.
    std::vector<std::string> List(const std::string &relative) const {
        return harness::ListFolder(relative.empty() ? path_ : At(relative));
    }

private:
    std::string path_;
};

}  // namespace configtest
