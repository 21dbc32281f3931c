// The popup's text layout and slide arithmetic, without windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alerts/PopupLayout.h"

namespace {

// Checks the popup's text layout and its slide, using plain strings and rectangles so that no
// window is needed. The text tests run tables of inputs through FormatPopupText directly, or
// through PopupBodyText, which also decides whether a leading level is dropped before the lines
// are laid out. The slide tests take a starting extent and direction from PlanSlide and feed them
// to RunCycle, which slides in and then out on one shared extent. That extent carries the state,
// so the slide-out has to begin from whatever the slide-in left behind.
struct TextCase {
    const char *name;
    std::string input;
    std::string expected;
};

// Lets a failed expectation name its table row, since the tests stream the whole case into the
// message.
std::ostream &operator<<(std::ostream &os, const TextCase &c) { return os << c.name; }

// Lines are line feeds plus one, so an empty text counts as one line and "a\n" as two. A lone
// carriage return adds none.
int LineCount(const std::string &text) {
    int lines = 1;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

TEST(PopupLayoutTest, FormatPopupTextTable) {
    // One or two lines gain a blank line above, and three to six stay as they are. Beyond six, the
    // first five and the last remain: "1" to "7" loses only "6". Seven line feeds make eight empty
    // lines, so six empty lines are left, which is five line feeds.
    const TextCase cases[] = {
        {"empty text is one empty line", "", "\n"},
        {"one line gets a blank line above", "Disk full", "\nDisk full"},
        {"two lines get a blank line above", "a\nb", "\na\nb"},
        {"three lines start at the top", "a\nb\nc", "a\nb\nc"},
        {"four lines start at the top", "a\nb\nc\nd", "a\nb\nc\nd"},
        {"five lines keep every character", "abc\nb\nc\nd\ne", "abc\nb\nc\nd\ne"},
        {"five lines led by a line feed keep it", "\nb\nc\nd\ne", "\nb\nc\nd\ne"},
        {"six lines fill the body as they are", "1\n2\n3\n4\n5\n6", "1\n2\n3\n4\n5\n6"},
        {"six lines ending in a line feed", "1\n2\n3\n4\n5\n", "1\n2\n3\n4\n5\n"},
        {"seven lines keep five and the last", "1\n2\n3\n4\n5\n6\n7", "1\n2\n3\n4\n5\n7"},
        {"ten lines keep five and the last", "1\n2\n3\n4\n5\n6\n7\n8\n9\nend", "1\n2\n3\n4\n5\nend"},
        {"only line feeds", "\n\n\n\n\n\n\n", "\n\n\n\n\n"},
        {"carriage return before a line feed stays", "a\r\nb", "\na\r\nb"},
        {"lone carriage returns do not count as lines", "a\rb\rc\rd\re\rf", "\na\rb\rc\rd\re\rf"},
        {"carriage returns in a long text stay", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7",
         "1\r\n2\r\n3\r\n4\r\n5\r\n7"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatPopupText(c.input), c.expected) << c;
    }
}

TEST(PopupLayoutTest, LongTextsNeverRunPastTheBody) {
    std::string text = "first\n2\n3\n4\n5";
    // The text grows by one line before each layout, so the first round has exactly six lines and
    // loses nothing, while the last has forty and drops 34 from the middle.
    for (int lines = 6; lines <= 40; ++lines) {
        text += "\nline " + std::to_string(lines);
        const std::string laidOut = FormatPopupText(text);
        EXPECT_EQ(LineCount(laidOut), kPopupBodyLines) << lines << " lines";
        // Comparing six characters takes in the line feed, so the first line must be whole and not
        // merely begin the same way.
        EXPECT_EQ(laidOut.compare(0, 6, "first\n"), 0) << lines << " lines";
        EXPECT_EQ(laidOut.substr(laidOut.rfind('\n') + 1), "line " + std::to_string(lines))
            << lines << " lines";
    }
}

// One word before the first colon is the level, and is not shown; a text
// whose first colon follows more than a word, or belongs to a drive, is
// shown whole.
TEST(PopupLayoutTest, BodyTextDropsTheLevel) {
    // The level goes before the lines are counted: "INFO:a\nb\nc" is laid out as three lines and
    // gets no blank line above. A drive needs one letter, a colon and then a slash of either kind,
    // which is why "X:ray" and "1:\\x" both lose their beginning.
    const TextCase cases[] = {
        {"level and sentence", "ERROR:Backup failed", "\nBackup failed"},
        {"space after the colon stays", "WARNING: Disk almost full", "\n Disk almost full"},
        {"no colon keeps the whole text", "Backup completed", "\nBackup completed"},
        {"any one word is a level", "NOTICE:Backup late", "\nBackup late"},
        {"words before a drive keep it", "Backup of C:\\Data failed", "\nBackup of C:\\Data failed"},
        {"drive first, backslash", "C:\\Data failed", "\nC:\\Data failed"},
        {"drive first, slash", "d:/data/mail.pst is locked", "\nd:/data/mail.pst is locked"},
        {"a lone letter without a path is a level", "X:ray done", "\nray done"},
        {"a lone character that is no letter is a level", "1:\\x", "\n\\x"},
        {"two letters are no drive", "CD:\\x", "\n\\x"},
        {"a path before the colon", "data\\mail:pst", "\ndata\\mail:pst"},
        {"an address before the colon", "http//host:80", "\nhttp//host:80"},
        {"a tab before the colon", "A\tB:c", "\nA\tB:c"},
        {"only the first colon counts", "INFO:Copied to D:\\backup", "\nCopied to D:\\backup"},
        {"a level before a drive", "ERROR:Copy to D:\\x failed", "\nCopy to D:\\x failed"},
        {"colon first: an empty level", ":x", "\nx"},
        {"level alone", "ERROR:", "\n"},
        {"level then three lines", "INFO:a\nb\nc", "a\nb\nc"},
        {"level then five lines", "INFO:abc\nd\ne\nf\ng", "abc\nd\ne\nf\ng"},
        {"level then eight lines", "INFO:1\n2\n3\n4\n5\n6\n7\n8", "1\n2\n3\n4\n5\n8"},
        {"a colon on a later line is no level's", "ERROR\nline:rest", "\nERROR\nline:rest"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PopupBodyText(c.input), c.expected) << c;
    }
}

TEST(PopupLayoutTest, StartupNotice) {
    EXPECT_EQ(PopupBodyText(StartupNoticeText("Brimvault")),
              "\nBrimvault web server started. Starting Brimvault application now ...");
}

// The program's own texts have no level: a branded name with a colon, or a
// text that begins like one, is shown whole.
TEST(PopupLayoutTest, OwnTextsAreShownWhole) {
    // Without TextShownWhole, "ERROR:x" would come out as "\nx". The mark it leaves must not show
    // or alter the line count, so five lines still start at the top and an empty text still gives
    // one line feed.
    const TextCase cases[] = {
        {"branded name with a colon", StartupNoticeText("Acme:Safe"),
         "\nAcme:Safe web server started. Starting Acme:Safe application now ..."},
        {"begins like a level", "ERROR:x", "\nERROR:x"},
        {"five lines", "a:b\n2\n3\n4\n5", "a:b\n2\n3\n4\n5"},
        {"empty", "", "\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PopupBodyText(TextShownWhole(c.input)), c.expected) << c;
    }
}

// A whole cycle of the slide, as the timers would run it.
struct SlideRun {
    int inSteps = 0;   // ticks of the slide-in, the final (holding) one included
    int outSteps = 0;  // ticks of the slide-out, the final (hiding) one included
    // Extent after the last slide-in tick that was not Full; it keeps its default value if the
    // very first tick is Full.
    ScreenRect largestShown;
    ScreenRect afterSlideOut;
    // One entry for each slide-in tick, in order, so its size equals inSteps.
    std::vector<SlideInStep> kinds;
};

SlideRun RunCycle(SlidePlan plan) {
    SlideRun run;
    ScreenRect extent = plan.extent;
    // The bound turns a slide that never ends into a wrong step count instead of a hanging test.
    for (int guard = 0; guard < 1000; ++guard) {
        const SlideInStep step = StepSlideIn(extent, plan.direction);
        // The call moves the edges of extent in place, and each tick works on the result of the
        // one before.
        ++run.inSteps;
        run.kinds.push_back(step);
        if (step == SlideInStep::Full) break;
        run.largestShown = extent;
    }
    for (int guard = 0; guard < 1000; ++guard) {
        ++run.outSteps;
        if (StepSlideOut(extent, plan.direction) == SlideOutStep::Finished) break;
    }
    run.afterSlideOut = extent;
    return run;
}

// Shared edges count as inside, since the popup slides out from the very edge of the work area.
bool Inside(const ScreenRect &inner, const ScreenRect &outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

struct SideCase {
    const char *taskbar;
    ScreenRect workArea;
    SlideDirection direction;
    ScreenRect start;
    ScreenRect largestShown;
    int steps;
};

TEST(PopupSlideTest, EachTaskbarSide) {
    const ScreenSize screen{1024, 768};
    // With the taskbar at the bottom, the right edge is 1024 - 2 = 1022 and the left 1022 - 200 =
    // 822. Steps of 3 reach a height of 144 in 48 ticks; another would pass 145, so tick 49 is
    // Full. Sliding sideways, 66 ticks reach a width of 198 of 200, and tick 67 is Full. Each
    // start has no thickness in the direction of the slide.
    const SideCase cases[] = {
        {"bottom", {0, 0, 1024, 738}, SlideDirection::Up, {822, 738, 1022, 738}, {822, 594, 1022, 738}, 49},
        {"top", {0, 30, 1024, 768}, SlideDirection::Down, {822, 30, 1022, 30}, {822, 30, 1022, 174}, 49},
        {"left", {60, 0, 1024, 768}, SlideDirection::Right, {60, 623, 60, 768}, {60, 623, 258, 768}, 67},
        {"right", {0, 0, 964, 768}, SlideDirection::Left, {964, 623, 964, 768}, {766, 623, 964, 768}, 67},
        {"hidden",
         {0, 0, 1024, 768},
         SlideDirection::Left,
         {1024, 623, 1024, 768},
         {826, 623, 1024, 768},
         67},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.taskbar);
        const SlidePlan plan = PlanSlide(screen, c.workArea);
        EXPECT_EQ(plan.direction, c.direction);
        EXPECT_EQ(plan.extent, c.start);

        const SlideRun run = RunCycle(plan);
        EXPECT_EQ(run.inSteps, c.steps);
        EXPECT_EQ(run.outSteps, c.steps);
        EXPECT_EQ(run.largestShown, c.largestShown);
        EXPECT_TRUE(Inside(run.largestShown, c.workArea)) << "the popup must not cover the taskbar";
        EXPECT_EQ(run.afterSlideOut, c.start);

        // Stops here on a short run, because front and back need entries and the loop below needs
        // a middle one to check.
        ASSERT_GE(run.kinds.size(), 3u);
        EXPECT_EQ(run.kinds.front(), SlideInStep::FirstShow);
        EXPECT_EQ(run.kinds.back(), SlideInStep::Full);
        for (size_t i = 1; i + 1 < run.kinds.size(); ++i) {
            EXPECT_EQ(run.kinds[i], SlideInStep::Grow) << "step " << i + 1;
        }
    }
}

TEST(PopupSlideTest, SlideOutEndsOnAnExtentThatIsNotAMultipleOfTheStep) {
    // One pixel of height is left, less than the step of 3, so the slide-out must finish on this
    // tick rather than wait for an exact zero.
    ScreenRect extent{0, 100, 200, 101};
    EXPECT_EQ(StepSlideOut(extent, SlideDirection::Up), SlideOutStep::Finished);
}

}  // namespace
