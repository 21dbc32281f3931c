// Turning the real tray's alert switch from outside, as the menu does.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "res/resource.h"
#include "tests/hardening/hardening_support.h"
#include "tests/harness/Harness.h"
#include "tests/harness/RunningTray.h"

namespace hardening {

// Begins one turn: posts the command and, with alerts on, answers its
// question Yes (the write follows at once). False when no question came
// within the time.
inline bool BeginSwitchTurn(const harness::RunningTray &tray, bool alertsOn, DWORD waitMs) {
    if (tray.frame == nullptr || !harness::PostCommand(tray.frame, ID_TOGGLE_ALERTS)) return false;
    if (!alertsOn) return true;
    harness::MessageBoxInfo box;
    return harness::WaitForMessageBox(tray.Id(), waitMs, &box) && harness::PressButton(box, IDYES);
}

// Turns the switch once and waits until the file at `path` changes, at most
// waitMs (a file the switch cannot write stays as it was). False, and a
// failure, when the command asked nothing where it must.
inline bool TurnSwitch(const harness::RunningTray &tray, bool alertsOn, const std::string &path,
                       DWORD waitMs) {
    const std::string before = FileStamp(path);
    if (!BeginSwitchTurn(tray, alertsOn, waitMs)) {
        ADD_FAILURE() << "the alert switch asked nothing";
        return false;
    }
    harness::WaitFor([&] { return FileStamp(path) != before; }, waitMs);
    return true;
}

}  // namespace hardening
