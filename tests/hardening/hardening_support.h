// Shared by the fault-injection tests: reading what lies on disk without
// disturbing it, and a record of a folder's whole content to compare.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "tests/harness/Harness.h"

namespace hardening {

inline int EnvironmentNumber(const char *name, int fallback) {
    const std::string value = harness::EnvironmentValue(name);
    return value.empty() ? fallback : std::stoi(value);
}

// The file's bytes; "<missing>" when it is not there, "<unreadable>" when it
// cannot be opened (a folder, or held without sharing).
inline std::string ReadBytes(const std::string &path) {
    std::string bytes;
    DWORD error = 0;
    if (harness::ReadSharedFile(path, bytes, &error)) return bytes;
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? "<missing>" : "<unreadable>";
}

// When and how large the file was last written, without opening it: a
// reader that opens the file could make a rewrite that replaces it fail.
inline std::string FileStamp(const std::string &path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return "<missing>";
    return std::to_string(data.ftLastWriteTime.dwHighDateTime) + ":" +
           std::to_string(data.ftLastWriteTime.dwLowDateTime) + ":" + std::to_string(data.nFileSizeLow) +
           ":" + std::to_string(data.dwFileAttributes);
}

using harness::ListFolder;

// Everything below a path, by relative name: each file's bytes, "<folder>"
// for each folder.
using Snapshot = std::map<std::string, std::string>;

inline void TakeSnapshot(const std::string &path, const std::string &relative, Snapshot &into) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        into[relative] = ReadBytes(path);
        return;
    }
    into[relative] = "<folder>";
    for (const std::string &name : ListFolder(path))
        TakeSnapshot(path + "\\" + name, relative + "\\" + name, into);
}

// The text as UTF-16 (little-endian) with its byte-order mark, as Notepad
// saves "Unicode"; the text is ASCII.
inline std::string Utf16(const std::string &ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Bytes of every value, the same for the same seed.
inline std::string Garbage(unsigned seed, size_t size) {
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char &c : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

}  // namespace hardening
