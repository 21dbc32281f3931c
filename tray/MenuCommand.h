// The update handler of every tray-menu entry: the entry's rule, asked when
// the menu opens and again when the command arrives, writes the label and
// the enabled state; a command disabled by then is dropped by the frame.
#pragma once

#include "tray/MenuRules.h"
#include "win/Command.h"

// Labels and enables the command's state by its rule; a command the menu
// does not hold is left as it is.
void UpdateTrayMenuCommand(win::CmdUI &state, const MenuFacts &facts);
