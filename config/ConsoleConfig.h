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
// keeping every other line in order. Where it can, the new text goes to a
// temporary file beside the old one and takes its place in one step, with
// the old file's attributes and permissions; where no such file can be made,
// or it cannot take the old one's permissions or place, the file is emptied
// and written again where it stands. A file that exists but cannot be read, or is
// read-only, is left alone. On failure no temporary file remains. True when
// written; otherwise error, when given, takes the system's code of why not.
bool WriteAlertsSetting(const std::string &homeDir, bool on, unsigned long *error = nullptr);
bool WriteAlertsSetting(bool on, unsigned long *error = nullptr);
