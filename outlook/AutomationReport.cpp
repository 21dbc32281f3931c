/*
 * Supplies the report lines as text only; the caller writes them out.
 */
#include "outlook/AutomationReport.h"

#include <cstdio>

const char kBeforeQuittingLine[] = "#### Before Quitting ####::\n";
const char kAfterQuittingLine[] = "#### After Quitting ####::\n";

// Code 0x8007000E gives "0x8007000e", zero-padded and lower case: ten characters plus the
// terminator, within the 16 bytes.
std::string AutomationErrorLine(const std::string &call, unsigned long code) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "0x%08lx", code);
    return "#### The error " + call + "() failed w/error " + digits + " ####::\n";
}
