/*
 * Checks the line AutomationErrorLine builds from a call's name and its code, character for
 * character with the line end: lower-case hex padded to eight digits, so 1 reads 0x00000001, and 0
 * is reported like any other code.
 */
#include "outlook/AutomationReport.h"

#include <gtest/gtest.h>

namespace {

TEST(AutomationErrorLine, NamesTheCallAndGivesTheCodeInEightHexDigits) {
    struct Case {
        const char *call;
        unsigned long code;
        const char *line;
    };
    const Case cases[] = {
        {"CreateDispatch", 0x800401f3UL,
         "#### The error CreateDispatch() failed w/error 0x800401f3 ####::\n"},
        {"Logon", 0x1UL, "#### The error Logon() failed w/error 0x00000001 ####::\n"},
        {"Quit", 0x0UL, "#### The error Quit() failed w/error 0x00000000 ####::\n"},
        {"Display", 0xffffffffUL, "#### The error Display() failed w/error 0xffffffff ####::\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AutomationErrorLine(c.call, c.code), c.line) << c.call << " " << c.code;
}

}  // namespace
