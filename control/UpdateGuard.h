// The guard against starting while the installer is at work: the installer
// leaves {home}\installation-progress.txt, whose second line is the path of
// the installer program.
#pragma once

#include <string>

// The progress file's name in the home folder. Tests lay it out too.
constexpr char kProgressFileName[] = "installation-progress.txt";

// The installer's file name from the progress file's text (text-mode lines):
// the part of line 2 after its last backslash, the whole line without one,
// empty when there is no line 2.
std::string InstallerNameFromProgress(const std::string &progressText);

enum class UpdateGuardVerdict {
    Proceed,           // no file, or its installer is not running
    StartDisarmed,     // the file is there but cannot be read
    InstallerRunning,  // the tray must end at once
};

UpdateGuardVerdict JudgeInterruptedUpdate(const std::string &home, bool win9xFamily);

// The start-up's form: ends the process with exit code 0 when the installer
// runs; otherwise true when the watchdog is to start disarmed.
bool CheckInterruptedUpdate();
