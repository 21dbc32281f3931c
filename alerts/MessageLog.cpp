#include "alerts/MessageLog.h"

#include <windows.h>

#include "alerts/MessageHistory.h"
#include "win/Handles.h"
#include "win/SystemLibrary.h"

namespace {

constexpr int kLocalAppDataFolder = 0x001c;  // CSIDL_LOCAL_APPDATA
constexpr int kCreateFolder = 0x8000;        // CSIDL_FLAG_CREATE
using FolderPathQuery = HRESULT(WINAPI *)(HWND, int, HANDLE, DWORD, LPSTR);

// The shell has the query from Windows 2000 and ME on; older systems may
// have it in the shell folder library. Only the system's own copy is loaded,
// never one lying beside the program.
FolderPathQuery FindFolderPathQuery() {
    HMODULE shell = GetModuleHandleA("shell32.dll");
    if (shell != nullptr) {
        auto query = reinterpret_cast<FolderPathQuery>(
            reinterpret_cast<void *>(GetProcAddress(shell, "SHGetFolderPathA")));
        if (query != nullptr) return query;
    }
    HMODULE library = win::LoadSystemLibrary("shfolder.dll");
    if (library == nullptr) return nullptr;  // kept loaded for the process's life otherwise
    return reinterpret_cast<FolderPathQuery>(
        reinterpret_cast<void *>(GetProcAddress(library, "SHGetFolderPathA")));
}

win::ScopedHandle OpenForAppend(const std::string &path) {
    // Readers (an editor, a second look) may hold it open meanwhile.
    return win::ScopedHandle(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::uint64_t SizeOf(HANDLE file) {
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Puts the log in the older one's place. A move that fails leaves both as
// they were. The Windows 95 family has no replacing move: there the older
// one goes first.
void MoveAside(const std::string &log, const std::string &older) {
    if (MoveFileExA(log.c_str(), older.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return;
    DeleteFileA(older.c_str());
    MoveFileA(log.c_str(), older.c_str());
}

}  // namespace

bool MessageLogFile::Append(const std::string &line) {
    if (folder_.empty()) return false;
    CreateDirectoryA(folder_.c_str(), nullptr);  // already there most times
    const std::string data = line + "\r\n";
    win::ScopedHandle file = OpenForAppend(Path());
    if (!file) return false;
    if (MessageLogNeedsRotation(SizeOf(file.Get()), data.size(), limitBytes_)) {
        file.Close();
        MoveAside(Path(), RotatedPath());
        // Should the move have failed (a reader holds the log open without
        // letting it be moved), the line still goes to the full log, and the
        // next line tries again.
        file = OpenForAppend(Path());
        if (!file) return false;
    }
    if (SetFilePointer(file.Get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return false;
    DWORD written = 0;
    return WriteFile(file.Get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
           written == data.size();
}

std::string LocalAppDataFolder() {
    static const FolderPathQuery query = FindFolderPathQuery();
    if (query == nullptr) return std::string();
    char path[MAX_PATH] = {};
    if (FAILED(query(nullptr, kLocalAppDataFolder | kCreateFolder, nullptr, 0, path))) return std::string();
    std::string folder(path);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

std::string MessageLogFolder(const std::string &productName) {
    const std::string base = LocalAppDataFolder();
    if (base.empty()) return std::string();
    return base + "\\" + MessageLogFolderName(productName);
}
