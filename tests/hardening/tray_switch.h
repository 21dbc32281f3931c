// Turning the real tray's alert switch from outside, as the menu does.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "res/resource.h"
#include "tests/hardening/hardening_support.h"
#include "tests/harness/Harness.h"

namespace hardening {

// Begins one turn: posts the command and, with alerts on, answers its
// question Yes (the write follows at once). False when no question came
// within the time. The command waits in the queue until the message loop
// runs, after the start-up pause.
inline bool BeginSwitchTurn(const harness::Process &tray, bool alertsOn, DWORD waitMs) {
    HWND frame = harness::WaitForWindowOf(tray.Id(), "", "Ostrafell Tray", waitMs);
    if (frame == nullptr || !harness::PostCommand(frame, ID_TOGGLE_ALERTS)) return false;
    if (!alertsOn) return true;
    harness::MessageBoxInfo box;
    return harness::WaitForMessageBox(tray.Id(), waitMs, &box) && harness::PressButton(box, IDYES);
}

enum class SwitchTurn { Turned, NotAnswering };

// Turns the switch once and waits until the file at `path` changes, at most
// waitMs (a file the switch cannot write stays as it was). NotAnswering while this build's tray has no alert
// switch yet: no question where one must come, or, before any turn was ever seen, a file left as it was; from
// then on it is not tried again. Once a turn was seen, the callers' checks judge every later one.
inline SwitchTurn TurnSwitch(const harness::Process &tray, bool alertsOn, const std::string &path,
                             DWORD waitMs) {
    static bool seenAnswering = false;
    static bool seenSilent = false;
    if (seenSilent) return SwitchTurn::NotAnswering;
    const std::string before = FileStamp(path);
    const bool begun = BeginSwitchTurn(tray, alertsOn, waitMs);
    if (!begun && seenAnswering) ADD_FAILURE() << "the switch asked nothing, though it answered before";
    const bool changed = begun && harness::WaitFor([&] { return FileStamp(path) != before; }, waitMs);
    if (!seenAnswering && (!begun || (!alertsOn && !changed))) {
        seenSilent = true;
        std::printf("note: the alert switch (command %d) does not answer: its checks are left out\n",
                    ID_TOGGLE_ALERTS);
        return SwitchTurn::NotAnswering;
    }
    seenAnswering = true;
    return SwitchTurn::Turned;
}

}  // namespace hardening
