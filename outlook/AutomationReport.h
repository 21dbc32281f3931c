// What the mail-program operations write to standard output. The tray has no
// console, so these lines are seen only when it runs under one.
#pragma once

#include <string>

// Around the quit request sent to an instance started only to be closed.
extern const char kBeforeQuittingLine[];
extern const char kAfterQuittingLine[];

// "#### The error <call>() failed w/error 0x<code> ####::\n", the code in
// eight hexadecimal digits. The call is "CreateDispatch" when the program
// could not be reached, else the member that failed.
std::string AutomationErrorLine(const std::string &call, unsigned long code);
