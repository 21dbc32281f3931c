#include "win/CommandLine.h"

std::string QuoteArgument(const std::string &argument, Quoting quoting) {
    if (quoting == Quoting::WhenNeeded && !argument.empty() &&
        argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    std::string::size_type backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote: double them there.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows: backslashes before it must not escape it.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}
