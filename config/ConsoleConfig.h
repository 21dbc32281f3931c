// The web console configuration file: key=value lines with the console's
// protocol and ports and the alert switch. Read at start-up and by the web
// console command; rewritten by the alert switch. User-interface thread only.
#pragma once

#include <functional>
#include <string>

struct ProductState;

// homeDir + "\conf\WebConsoleConfiguration.conf".
std::string ConsoleConfigPath(const std::string &homeDir);

// Sets state's consolePort, consoleProtocol and httpsPort from the keys the
// file holds; fields whose keys are absent keep their values. timeUp is asked
// after each line and ends the reading when it says so.
void ReadConsoleSettings(const std::string &homeDir, ProductState &state,
                         const std::function<bool()> &timeUp);
// On productState and the home directory; stops after 10 seconds of reading.
void ReadConsoleSettings();

// False when the file turns the alert popups off; true otherwise, also when
// the file is missing or cannot be read.
bool ReadAlertsSetting(const std::string &homeDir);
bool ReadAlertsSetting();

// Rewrites the file so that it ends with the one IPCAlerts line for `on`,
// keeping every other line in order. The new text goes to a temporary file
// beside the old one and takes its place in one step: on any failure the old
// file stays as it was and no temporary file remains. A file that exists but
// cannot be read, or is read-only, is left alone. True when written.
bool WriteAlertsSetting(const std::string &homeDir, bool on);
bool WriteAlertsSetting(bool on);
