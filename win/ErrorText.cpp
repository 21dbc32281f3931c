/*
 * Turns a system error code into text through FormatMessageA.
 */
#include "win/ErrorText.h"

namespace win {

std::string SystemErrorText(DWORD code) {
    char *buffer = nullptr;
    // With ALLOCATE_BUFFER the system makes the buffer, to be freed with LocalFree; IGNORE_INSERTS
    // leaves marks such as %1 alone, as no arguments are given.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        code, LANG_USER_DEFAULT, reinterpret_cast<char *>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer != nullptr) text.assign(buffer, length);
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace win
