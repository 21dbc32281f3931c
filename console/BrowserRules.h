// What the web console and help commands open, and how: the addresses, the
// browser's command line and the way to the shell when no browser is known.
// Pure.
#pragma once

#include <string>

// The question put when the engine does not run; its line break is a line
// feed followed by a carriage return.
std::string EngineNotRunningQuestion(const std::string &productName);

// {protocol}://{host name in lower case}:{port}. The port is httpsPort for
// the protocol "https" in any letter case, consolePort for any other.
std::string WebConsoleAddress(const std::string &protocol, const std::string &hostName,
                              const std::string &consolePort, const std::string &httpsPort);

// The help pages installed with the web console: home + "\htmlgui\help\index.html".
std::string LocalHelpIndex(const std::string &home);

// True for an address of the web: "http://" or "https://", in any letter case.
bool IsWebAddress(const std::string &address);

// A web address with every byte that may not stand in an address written as
// %XX (blanks, quotes, backslashes, angle brackets, control characters...),
// so that a handler that puts it on a command line, quoted or not, gets it as
// one argument. Bytes above 127 (the code page's letters) stay as they are.
std::string EscapeForShell(const std::string &address);

enum class BrowserRoute {
    CommandLine,  // run `text` as a command line, shown maximized
    Shell,        // open `text` through the shell's handler for it, maximized
    Nothing,      // nothing can be opened safely
};

struct BrowserLaunch {
    BrowserRoute route = BrowserRoute::Nothing;
    std::string text;
    // With nothing to open: why, as the user's box tells it. Empty otherwise.
    std::string refusal;
};

// True for a scheme name: a letter, then letters, digits, "+", "-" or ".".
bool IsSchemeName(const std::string &text);

// Why an address built on `protocol` is not opened, as the user's box tells
// it; empty for "http" and "https" in any letter case. A protocol that is no
// scheme name may make the address a switch of the browser's own.
std::string ProtocolRefusal(const std::string &address, const std::string &protocol);

// How to open a target in the browser. Either route opens only a web address
// or a file of our own installation (ownFile): anything else, given to the
// browser, may be one of its own switches ("--user-data-dir=..."), and given
// to the shell, a program named by outside input; it opens nothing, and
// `refusal` says why. With the browser's program path known: the path in
// quotes, a blank and the target as one quoted argument, so that neither a
// path under "C:\Program Files" nor a target holding quotes, blanks or
// backslashes can run something else or add arguments. Without one, the
// shell's handler opens it: a web address, escaped, or our own file, as it is.
BrowserLaunch PlanBrowserLaunch(const std::string &browserCommand, const std::string &target, bool ownFile);
