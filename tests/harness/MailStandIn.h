// The mail program's automation server stand-in (standins/Outlook.cpp), copied
// into a folder of the test's own and registered in the prefix as
// "Outlook.Application" for the owner's lifetime. Its log and its failure
// switches live in that folder.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/harness/Harness.h"

namespace harness {

class MailStandIn {
public:
    // folder: a Windows path, made afresh and removed with everything in it.
    explicit MailStandIn(const std::string &folder);
    // Ends copies still running (by their process ids), removes the
    // registration and the folder.
    ~MailStandIn();
    MailStandIn(const MailStandIn &) = delete;
    MailStandIn &operator=(const MailStandIn &) = delete;

    bool Register();    // true when "Outlook.exe /regserver" succeeded
    bool Unregister();  // true when "Outlook.exe /unregserver" succeeded
    const std::string &Folder() const { return folder_; }
    std::string Exe() const { return folder_ + "\\Outlook.exe"; }

    // Every line of the log, in order.
    std::vector<std::string> Log() const;
    // Only the member calls: what the caller asked for, in order.
    std::vector<std::string> Calls() const;
    // What the stand-in saw let go, in order: "release <object>" lines and
    // "disconnect Application" when the last caller let go of the application.
    std::vector<std::string> Releases() const;
    void ClearLog() const;
    // The failure switches, one "<Member>[ 0x<code>|nothing]" line each;
    // empty clears them.
    void SetFailures(const std::string &lines) const;

    // Starts a copy as a user would (not through the automation service) and
    // waits until it has registered itself as the running instance; its
    // process id, 0 when it did not get so far.
    DWORD StartAsUser();
    // The ids of the copies that have logged their start, in order.
    std::vector<DWORD> StartedIds() const;
    // True when that copy has ended within the time (by itself).
    bool WaitForEnd(DWORD processId, DWORD timeoutMs) const;

private:
    bool RunSwitch(const char *name) const;
    std::string folder_;
    bool registered_ = false;
    std::vector<Process> userCopies_;
};

}  // namespace harness
