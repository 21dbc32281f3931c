#include "tray/MenuRules.h"

#include "res/resource.h"

namespace {

const unsigned kMenuOrder[] = {ID_APP_ABOUT,         ID_HELP_PAGES,     0, ID_WEB_CONSOLE,
                               ID_START_ENGINE,      ID_STOP_ENGINE,    0, ID_TOGGLE_ALERTS,
                               ID_RESTART_WEBSERVER, ID_RECENT_MESSAGES};

}  // namespace

bool DecideMenuEntry(unsigned command, const MenuFacts &facts, MenuEntryState &state) {
    const std::string &product = facts.productName;
    state.command = command;
    switch (command) {
        case ID_APP_ABOUT:
            state.label = "About " + product;
            state.enabled = true;
            return true;
        case ID_HELP_PAGES:
            state.label = product + " Help";
            state.enabled = true;
            return true;
        case ID_WEB_CONSOLE:
            state.label = product + " WebConsole";
            state.enabled = facts.webConsoleInstalled;
            return true;
        case ID_START_ENGINE:
            state.label = "Start " + product;
            state.enabled = !facts.engineRunning;
            return true;
        case ID_STOP_ENGINE:
            state.label = "Stop " + product;
            state.enabled = facts.engineRunning;
            return true;
        case ID_TOGGLE_ALERTS:
            state.label = facts.alertsEnabled ? "Disable Messages" : "Enable Messages";
            state.enabled = facts.webConsoleInstalled;
            return true;
        case ID_RESTART_WEBSERVER:
            state.label = "Restart " + product + " WebServer";
            state.enabled = facts.webConsoleInstalled;
            return true;
        case ID_RECENT_MESSAGES:
            state.label = facts.unseenMessages == 0
                              ? "Recent Messages"
                              : "Recent Messages (" + std::to_string(facts.unseenMessages) + " new)";
            state.enabled = true;
            return true;
        default:
            state = MenuEntryState();
            return false;
    }
}

std::vector<MenuEntryState> TrayMenuEntries(const MenuFacts &facts) {
    std::vector<MenuEntryState> entries;
    for (unsigned command : kMenuOrder) {
        MenuEntryState state;
        DecideMenuEntry(command, facts, state);
        entries.push_back(state);
    }
    return entries;
}
