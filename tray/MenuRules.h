// The tray menu's labels and enabled states, decided from the system's state
// at the moment the menu opens or a command arrives. Pure.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct MenuFacts {
    std::string productName;
    bool engineRunning = false;        // a process named Brimvault.exe runs
    bool webConsoleInstalled = false;  // apache, php and htmlgui under the home
    bool alertsEnabled = false;
    std::size_t unseenMessages = 0;  // records not yet seen in a popup or the history window
};

struct MenuEntryState {
    unsigned command = 0;  // 0 for a separator
    std::string label;
    bool enabled = false;
};

// The state of one command's entry; false for a command the menu does not
// hold (and for separators).
bool DecideMenuEntry(unsigned command, const MenuFacts &facts, MenuEntryState &state);

// The menu's ten entries in their order, separators included.
std::vector<MenuEntryState> TrayMenuEntries(const MenuFacts &facts);
