// Command-line arguments as the C run-time's parser (and CommandLineToArgvW)
// reads them back. Pure.
#pragma once

#include <string>

enum class Quoting {
    WhenNeeded,  // left alone when it holds no blank, tab or quote and is not empty
    Always,      // always enclosed in quotes
};

// One argument, enclosed in quotes when asked or needed, with its quotes and
// the backslashes before them escaped, so that no value can add or change
// arguments.
std::string QuoteArgument(const std::string &argument, Quoting quoting = Quoting::WhenNeeded);
