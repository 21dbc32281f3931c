// Stands in for the user's browser: records how it was started in Browser.log
// beside itself, one record per start, and ends. A record:
//   show <wShowWindow asked for, or "none" without STARTF_USESHOWWINDOW>
//   line <the whole command line>
//   arg <each argument after the program's name, as the shell's parser splits it>
//   end
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "LogBeside.h"

namespace {

std::string Narrow(const wchar_t *text) {
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &narrow[0], size, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(size - 1));
    return narrow;
}

}  // namespace

int main() {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    std::string record = "show ";
    record += (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? std::to_string(startup.wShowWindow) : "none";
    record += "\r\nline " + std::string(GetCommandLineA()) + "\r\n";
    int count = 0;
    LPWSTR *args = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; args != nullptr && i < count; ++i) record += "arg " + Narrow(args[i]) + "\r\n";
    if (args != nullptr) LocalFree(args);
    record += "end\r\n";
    return AppendToLogBesideSelf("Browser.log", record) ? 0 : 1;
}
