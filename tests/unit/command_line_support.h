// Shared by the tests of command lines: splits one as the run-time's parser
// (and so the program that gets it) does.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

inline std::vector<std::string> SplitAsTheRunTimeDoes(const std::string &commandLine) {
    std::wstring wide(commandLine.begin(), commandLine.end());
    int count = 0;
    LPWSTR *argv = CommandLineToArgvW(wide.c_str(), &count);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        std::wstring arg = argv[i];
        args.emplace_back(arg.begin(), arg.end());
    }
    LocalFree(argv);
    return args;
}
