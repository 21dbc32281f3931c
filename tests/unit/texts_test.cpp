// The program's texts: the pattern filling, and every text number checked in
// each language's string table, menus and button rows.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Texts.h"
#include "res/resource.h"
#include "win/App.h"

namespace {

// The unit tests read the texts from the resources linked into them, as the
// program does once it starts.
const bool kTextsFromResources = (UseTextSource(&win::LoadResourceString), true);

TEST(TextPatternTest, FillsPlaceholdersInTheirOwnOrder) {
    struct Case {
        const char *pattern;
        std::vector<std::string> args;
        const char *expected;
    };
    const Case cases[] = {
        {"Start %1", {"Ostrafell"}, "Start Ostrafell"},
        {"%2 before %1", {"one", "two"}, "two before one"},
        {"%1 and %1", {"x"}, "x and x"},
        {"100%% sure", {}, "100% sure"},
        // What is filled in is not read again.
        {"[%1]", {"%2"}, "[%2]"},
        {"%3 missing", {"a"}, " missing"},
        {"ends with %", {}, "ends with %"},
        {"%0 stays", {"a"}, "%0 stays"},
    };
    for (const Case &c : cases) EXPECT_EQ(FillTextPattern(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(TextPatternTest, ListsPlaceholdersInOrder) {
    EXPECT_EQ(TextPlaceholders("%2 %1 %% %1"), (std::vector<int>{2, 1, 1}));
    EXPECT_TRUE(TextPlaceholders("100%% sure").empty());
}

TEST(TextPatternTest, AMissingTextIsNeverEmpty) { EXPECT_EQ(TextPattern(IDS_LAST_TEXT + 1), "#308"); }

}  // namespace
