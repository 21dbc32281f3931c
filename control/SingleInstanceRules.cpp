// The single-copy lock's names and judgment, apart from the mutex calls of
// SingleInstance.cpp so that they build and are tested anywhere.
#include <cctype>

#include "control/SingleInstance.h"

namespace {

// The system's error codes that the judgment reads.
constexpr unsigned long kAccessDenied = 5;     // ERROR_ACCESS_DENIED
constexpr unsigned long kAlreadyExists = 183;  // ERROR_ALREADY_EXISTS

}  // namespace

std::vector<std::string> SingleInstanceMutexNames(const std::string &exeName, bool ntFamily) {
    std::string key = "BrimvaultTray.SingleInstance.";
    for (char c : exeName) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!ntFamily) return {key};
    return {"Global\\" + key, key};
}

MutexAttempt JudgeMutexAttempt(bool made, unsigned long error) {
    if (made) return error == kAlreadyExists ? MutexAttempt::Held : MutexAttempt::Taken;
    return error == kAccessDenied ? MutexAttempt::Held : MutexAttempt::TryNextName;
}
