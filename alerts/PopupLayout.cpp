/*
 * Works out the popup's text, measures and positions as plain values, without touching a window.
 * Text is split into lines, then padded or cut to the body's line count. PlanSlide picks a screen
 * edge and returns an extent of no thickness there, which StepSlideIn widens in place and
 * StepSlideOut narrows again. The extent is the only thing carried between steps, so a cycle must
 * pass the same direction and metrics throughout.
 */
#include "alerts/PopupLayout.h"

#include "core/Texts.h"
#include "res/resource.h"

#include <vector>

#include "alerts/MessageHistory.h"

namespace {

// Starts with one line, so an empty text counts as one empty line and "a\n" as two; JoinLines
// therefore restores the text exactly.
std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;  // carriage returns stay part of the line
        }
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string> &lines) {
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) joined += '\n';
        joined += lines[i];
    }
    return joined;
}

}  // namespace

std::string FormatPopupText(const std::string &text) {
    std::vector<std::string> lines = SplitLines(text);
    const int count = static_cast<int>(lines.size());
    if (count == kPopupBodyLines) return text;
    // Too many lines: the first ones and the very last stay, and those between are dropped.
    if (count > kPopupBodyLines) {
        std::vector<std::string> kept(lines.begin(), lines.begin() + (kPopupBodyLines - 1));
        kept.push_back(lines.back());
        return JoinLines(kept);
    }
    // One line feed fewer than half the free lines: a text of five lines,
    // which gets none, keeps every character.
    const int added = (kPopupBodyLines - count) / 2;
    // Four free lines make added 2 and put one line feed in front. With one free line added is 0,
    // and the test keeps -1 from becoming a huge size_t.
    std::string laidOut(static_cast<size_t>(added > 0 ? added - 1 : 0), '\n');
    laidOut += text;
    return laidOut;
}

std::string PopupBodyText(const std::string &alert) {
    const size_t levelEnd = AlertLevelEnd(alert);
    return FormatPopupText(levelEnd == std::string::npos ? alert : alert.substr(levelEnd + 1));
}

std::string TextShownWhole(const std::string &text) { return ":" + text; }

std::string StartupNoticeText(const std::string &productName) {
    return Text(IDS_STARTUP_NOTICE, {productName});
}

int ScaleForDpi(int pixels, int dpi) { return ScaleFontHeight(pixels, kBaseDpi, dpi); }

// Rounds the absolute value and puts the sign back afterwards, since integer division truncates:
// -11 from 96 to 144 DPI is (11 * 144 + 48) / 96 = 17, returned as -17.
int ScaleFontHeight(int height, int fromDpi, int toDpi) {
    // A DPI below 1 counts as the base, which also rules out a division by zero.
    if (fromDpi < 1) fromDpi = kBaseDpi;
    if (toDpi < 1) toDpi = kBaseDpi;
    // Nearest, halves away from zero, in 64 bits so no DPI can overflow.
    const long long scaled =
        (static_cast<long long>(height < 0 ? -height : height) * toDpi + fromDpi / 2) / fromDpi;
    return static_cast<int>(height < 0 ? -scaled : scaled);
}

// Scales from the unscaled defaults each time, so rounding does not build up over DPI changes.
// Each measure is rounded by itself, so the full size need not be a multiple of the step.
PopupMetrics PopupMetricsForDpi(int dpi) {
    const PopupMetrics base;
    if (dpi < 1) dpi = kBaseDpi;
    auto scale = [dpi](int pixels) { return ScaleForDpi(pixels, dpi); };
    auto scaleRect = [&](const ScreenRect &r) {
        return ScreenRect{scale(r.left), scale(r.top), scale(r.right), scale(r.bottom)};
    };
    PopupMetrics m;
    m.dpi = dpi;
    m.fullSize = ScreenSize{scale(base.fullSize.width), scale(base.fullSize.height)};
    m.slideStep = scale(base.slideStep);
    m.edgeGap = scale(base.edgeGap);
    m.titleBandHeight = scale(base.titleBandHeight);
    m.bodyBottom = scale(base.bodyBottom);
    m.bottomBandHeight = scale(base.bottomBandHeight);
    m.iconLeft = scale(base.iconLeft);
    m.iconTop = scale(base.iconTop);
    m.titleText = scaleRect(base.titleText);
    m.bodyText = scaleRect(base.bodyText);
    m.titleFontHeight = scale(base.titleFontHeight);
    return m;
}

bool SlideStartsAtOnce(int startDelayMs, int timerResolutionMs) { return startDelayMs <= timerResolutionMs; }

SlidePlan PlanSlide(const ScreenSize &screen, const ScreenRect &workArea, const PopupMetrics &metrics) {
    SlidePlan plan;
    ScreenRect &r = plan.extent;
    // A height that differs from the screen's means a bar at the top or bottom. Otherwise the
    // popup uses a side edge; a work area that fills the screen ends up there too, sliding Left
    // from the right edge.
    if (workArea.Height() != screen.height) {
        r.right = workArea.right - metrics.edgeGap;
        r.left = r.right - metrics.fullSize.width;
        if (workArea.top != 0) {
            plan.direction = SlideDirection::Down;
            // Equal edges give no thickness yet; the other dimension already has its full size, so
            // only one edge has to move.
            r.top = r.bottom = workArea.top;
        } else {
            plan.direction = SlideDirection::Up;
            r.top = r.bottom = workArea.bottom;
        }
    } else {
        r.bottom = workArea.bottom;
        r.top = r.bottom - metrics.fullSize.height;
        if (workArea.left != 0) {
            plan.direction = SlideDirection::Right;
            r.left = r.right = workArea.left;
        } else {
            plan.direction = SlideDirection::Left;
            r.left = r.right = workArea.right;
        }
    }
    return plan;
}

namespace {

// Moves the edge that faces away from the taskbar by `pixels` (positive: out).
void MoveGrowingEdge(ScreenRect &extent, SlideDirection direction, int pixels) {
    switch (direction) {
        case SlideDirection::Down:
            extent.bottom += pixels;
            break;
        case SlideDirection::Up:
            extent.top -= pixels;
            break;
        case SlideDirection::Right:
            extent.right += pixels;
            break;
        case SlideDirection::Left:
            extent.left -= pixels;
            break;
    }
}

}  // namespace

SlideInStep StepSlideIn(ScreenRect &extent, SlideDirection direction, const PopupMetrics &metrics) {
    MoveGrowingEdge(extent, direction, metrics.slideStep);
    // Tested before Full, so the first step from no thickness reports FirstShow even where one
    // step covers the whole size.
    if (extent.Width() <= metrics.slideStep || extent.Height() <= metrics.slideStep)
        return SlideInStep::FirstShow;
    // "At least" matters where the step does not divide the size: for 150 with step 4, 148 still
    // grows and 152 is full.
    if (extent.Width() >= metrics.fullSize.width && extent.Height() >= metrics.fullSize.height)
        return SlideInStep::Full;
    return SlideInStep::Grow;
}

// Takes back one slide-in step on the same edge: a thickness of 8 with step 4 becomes 4, Shrink,
// then 0, Finished.
SlideOutStep StepSlideOut(ScreenRect &extent, SlideDirection direction, const PopupMetrics &metrics) {
    MoveGrowingEdge(extent, direction, -metrics.slideStep);
    // A full slide-in lands on 0 exactly; "at most 0" keeps any other extent
    // from shrinking forever.
    if (extent.Width() <= 0 || extent.Height() <= 0) return SlideOutStep::Finished;
    return SlideOutStep::Shrink;
}
