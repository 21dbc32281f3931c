/*
 * Turns a snapshot of facts into the tray menu's labels and enabled flags. One switch holds the
 * rule for each command, and the list builder walks a fixed order and asks that switch about each
 * id. The single-command path uses the same switch, so a menu entry and a later command check
 * agree when given equal facts.
 */
#include "tray/MenuRules.h"

#include "core/Texts.h"
#include "res/resource.h"

namespace {

// Position here is position in the menu; 0 marks a separator. An id added here also needs a case
// in DecideMenuEntry, or it comes out as a separator.
const unsigned kMenuOrder[] = {ID_APP_ABOUT,         ID_HELP_PAGES,     0, ID_WEB_CONSOLE,
                               ID_START_ENGINE,      ID_STOP_ENGINE,    0, ID_TOGGLE_ALERTS,
                               ID_RESTART_WEBSERVER, ID_RECENT_MESSAGES};

}  // namespace

bool DecideMenuEntry(unsigned command, const MenuFacts &facts, MenuEntryState &state) {
    const std::string &product = facts.productName;
    state.command = command;
    switch (command) {
        case ID_APP_ABOUT:
            state.label = Text(IDS_MENU_ABOUT, {product});
            state.enabled = true;
            return true;
        case ID_HELP_PAGES:
            state.label = Text(IDS_MENU_HELP, {product});
            state.enabled = true;
            return true;
        case ID_WEB_CONSOLE:
            state.label = Text(IDS_MENU_WEB_CONSOLE, {product});
            state.enabled = facts.webConsoleInstalled;
            return true;
        case ID_START_ENGINE:
            state.label = Text(IDS_MENU_START, {product});
            state.enabled = !facts.engineRunning;
            return true;
        case ID_STOP_ENGINE:
            state.label = Text(IDS_MENU_STOP, {product});
            state.enabled = facts.engineRunning;
            return true;
        case ID_TOGGLE_ALERTS:
            // The label names what a click will do, so alerts that are on show the disable text.
            state.label = Text(facts.alertsEnabled ? IDS_MENU_DISABLE_MESSAGES : IDS_MENU_ENABLE_MESSAGES);
            state.enabled = facts.webConsoleInstalled;
            return true;
        case ID_RESTART_WEBSERVER:
            state.label = Text(IDS_MENU_RESTART_WEBSERVER, {product});
            state.enabled = facts.webConsoleInstalled;
            return true;
        case ID_RECENT_MESSAGES:
            state.label = facts.unseenMessages == 0
                              ? Text(IDS_MENU_RECENT_MESSAGES)
                              : Text(IDS_MENU_RECENT_MESSAGES_NEW, {std::to_string(facts.unseenMessages)});
            state.enabled = true;
            return true;
        default:
            // Clears the command id stored above, so an unknown id such as 7 leaves command 0.
            state = MenuEntryState();
            return false;
    }
}

std::vector<MenuEntryState> TrayMenuEntries(const MenuFacts &facts) {
    std::vector<MenuEntryState> entries;
    for (unsigned command : kMenuOrder) {
        MenuEntryState state;
        // The result is ignored on purpose: for 0 it is false and the entry stays blank, which is
        // the separator.
        DecideMenuEntry(command, facts, state);
        entries.push_back(state);
    }
    return entries;
}
