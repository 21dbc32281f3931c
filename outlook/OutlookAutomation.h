// Closing and restarting the mail program through its automation interface
// ("Outlook.Application") around a backup of its files. Both run on the
// calling thread, initialise the object library for it and leave it as they
// found it; neither reports a result.
#pragma once

// Asks a running instance to quit; without one, starts an instance through
// the automation service and asks it to quit at once.
void CloseOutlook();

// Starts the program (or reaches the running one), logs on to its "MAPI"
// namespace and shows its first top-level folder in a window.
void StartOutlook();
