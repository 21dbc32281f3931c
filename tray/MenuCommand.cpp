/*
 * Carries one command's decided label and enabled flag from MenuRules into CmdUI.
 */
#include "tray/MenuCommand.h"

void UpdateTrayMenuCommand(win::CmdUI &state, const MenuFacts &facts) {
    MenuEntryState entry;
    if (!DecideMenuEntry(state.Id(), facts, entry)) return;
    state.SetText(entry.label);
    state.Enable(entry.enabled);
}
