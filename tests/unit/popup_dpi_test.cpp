// The popup's measures at the monitor's DPI: 96 keeps the pixels it has
// always had, higher DPIs keep its physical size.
#include <gtest/gtest.h>

#include <vector>

#include "alerts/PopupLayout.h"

namespace {

std::vector<int> Fields(const PopupMetrics &m) {
    return {m.dpi,
            m.fullSize.width,
            m.fullSize.height,
            m.slideStep,
            m.edgeGap,
            m.titleBandHeight,
            m.bodyBottom,
            m.bottomBandHeight,
            m.iconLeft,
            m.iconTop,
            m.titleText.left,
            m.titleText.top,
            m.titleText.right,
            m.titleText.bottom,
            m.bodyText.left,
            m.bodyText.top,
            m.bodyText.right,
            m.bodyText.bottom,
            m.titleFontHeight};
}

TEST(PopupDpiTest, MeasuresAt96120And144Dpi) {
    struct Case {
        int dpi;
        std::vector<int> fields;
    } cases[] = {
        // dpi, size, step, gap, title band, body bottom, bottom band, icon,
        // title text, body text, title font
        {96, {96, 200, 145, 3, 2, 20, 135, 144, 2, 2, 1, 2, 199, 17, 1, 20, 199, 134, 15}},
        {120, {120, 250, 181, 4, 3, 25, 169, 180, 3, 3, 1, 3, 249, 21, 1, 25, 249, 168, 19}},
        {144, {144, 300, 218, 5, 3, 30, 203, 216, 3, 3, 2, 3, 299, 26, 2, 30, 299, 201, 23}},
        {0, {96, 200, 145, 3, 2, 20, 135, 144, 2, 2, 1, 2, 199, 17, 1, 20, 199, 134, 15}},  // unknown: 96
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(Fields(PopupMetricsForDpi(c.dpi)), c.fields);
    }
    // The defaults that the slide functions fall back on are those of 96 DPI.
    EXPECT_EQ(Fields(PopupMetrics{}), Fields(PopupMetricsForDpi(96)));
}

TEST(PopupDpiTest, FontHeightsFollowTheDpiWithTheirSign) {
    struct Case {
        int height;
        int fromDpi;
        int toDpi;
        int expected;
    } cases[] = {
        {-12, 96, 96, -12},  {-12, 96, 120, -15}, {-12, 96, 144, -18}, {-11, 96, 120, -14},
        {-15, 120, 96, -12}, {16, 96, 120, 20},   {15, 96, 144, 23},   {0, 96, 144, 0},
        {-12, 96, 0, -12},   {-12, 0, 144, -18},  {-12, 144, 96, -8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " " + std::to_string(c.fromDpi) + "->" +
                     std::to_string(c.toDpi));
        EXPECT_EQ(ScaleFontHeight(c.height, c.fromDpi, c.toDpi), c.expected);
    }
}

// Whole slide cycles at each DPI: where it starts, the most it shows, how
// many ticks it takes, and that it ends where it began.
TEST(PopupDpiTest, SlideAtEachDpi) {
    const ScreenSize screen{1024, 768};
    const ScreenRect bottomBand{0, 0, 1024, 738};
    const ScreenRect noBand{0, 0, 1024, 768};
    struct Case {
        int dpi;
        ScreenRect workArea;
        ScreenRect start;
        ScreenRect largestShown;
        int steps;
    } cases[] = {
        {96, bottomBand, {822, 738, 1022, 738}, {822, 594, 1022, 738}, 49},
        {120, bottomBand, {771, 738, 1021, 738}, {771, 558, 1021, 738}, 46},
        {144, bottomBand, {721, 738, 1021, 738}, {721, 523, 1021, 738}, 44},
        {96, noBand, {1024, 623, 1024, 768}, {826, 623, 1024, 768}, 67},
        {120, noBand, {1024, 587, 1024, 768}, {776, 587, 1024, 768}, 63},
        {144, noBand, {1024, 550, 1024, 768}, {729, 550, 1024, 768}, 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + (c.workArea == noBand ? " no band" : " bottom band"));
        const PopupMetrics metrics = PopupMetricsForDpi(c.dpi);
        const SlidePlan plan = PlanSlide(screen, c.workArea, metrics);
        EXPECT_EQ(plan.extent, c.start);

        ScreenRect extent = plan.extent;
        ScreenRect largest;
        int inSteps = 0;
        for (SlideInStep step = SlideInStep::FirstShow; inSteps < 1000;) {
            step = StepSlideIn(extent, plan.direction, metrics);
            ++inSteps;
            if (step == SlideInStep::Full) break;
            largest = extent;
        }
        EXPECT_EQ(inSteps, c.steps);
        EXPECT_EQ(largest, c.largestShown);
        int outSteps = 0;
        while (outSteps < 1000) {
            ++outSteps;
            if (StepSlideOut(extent, plan.direction, metrics) == SlideOutStep::Finished) break;
        }
        EXPECT_EQ(outSteps, c.steps);
        EXPECT_EQ(extent, c.start);
    }
}

}  // namespace
