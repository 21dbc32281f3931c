// The tray menu as the screen shows it: its lines of text read from a
// screenshot, and a label told by the width of its ink. Shared by the tests
// that open the menu.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/RunningTray.h"

namespace harness {

// One line of text in an open menu, as the screen shows it.
struct MenuLine {
    int width = 0;              // of the ink, in pixels
    std::uint32_t darkest = 0;  // 0x00RRGGBB of its darkest pixel
    bool Grey() const { return ((darkest >> 16) & 0xFF) > 0x60; }
};

// How long a wait for the tray's user-interface thread to act (a menu on
// screen, a setting written) may take on a loaded machine: it bounds only
// how long a failing test waits.
const DWORD kBusyUiMs = 15000;

// Opens the tray menu and reads its lines of text from a screenshot, top to
// bottom; separators are left out. The menu is closed again. The click waits
// in the queue until the tray's message loop runs, up to `timeoutMs`.
std::vector<MenuLine> ReadTrayMenu(const RunningTray &t, DWORD timeoutMs = kBusyUiMs);

// The width of the ink of a label drawn in the menu font, as the menu draws it.
int InkWidth(const std::string &label);

// True when the line's ink is as wide as the label's, and none of the
// others' it could be taken for: labels that differ by a few pixels.
::testing::AssertionResult ReadsAmong(const MenuLine &line, const std::string &label,
                                      const std::vector<std::string> &others);

}  // namespace harness
