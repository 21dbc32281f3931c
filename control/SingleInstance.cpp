#include "control/SingleInstance.h"

#include <windows.h>

#include <cctype>

std::vector<std::string> SingleInstanceMutexNames(const std::string &exeName) {
    std::string key = "BrimvaultTray.SingleInstance.";
    for (char c : exeName) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return {"Local\\" + key, key};
}

SingleInstanceOutcome TakeSingleInstanceLock(const std::string &exeName) {
    for (const std::string &name : SingleInstanceMutexNames(exeName)) {
        // Kept open on purpose until the process ends: the lock is the handle.
        HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
        if (mutex == nullptr) continue;
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(mutex);
            return SingleInstanceOutcome::AnotherCopyHolds;
        }
        return SingleInstanceOutcome::First;
    }
    return SingleInstanceOutcome::Unavailable;
}
