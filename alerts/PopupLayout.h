// What the popup shows and where it moves, as plain arithmetic over texts and
// rectangles: no window is needed to decide either.
#pragma once

#include <string>

enum class SlideDirection { Down, Up, Right, Left };

// The size to which the popup grows, and the growth per timer tick.
constexpr int kPopupWidth = 200;
constexpr int kPopupHeight = 145;
constexpr int kSlideStepPixels = 3;
// The body holds this many lines of the message font.
constexpr int kPopupBodyLines = 6;

// Screen pixels, right and bottom exclusive, like a Windows RECT.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const ScreenRect &other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// The popup's measures at a monitor's DPI. At 96 DPI they are the pixels
// the popup has always had; at any other DPI each is scaled by DPI / 96 and
// rounded to the nearest pixel, so the popup keeps its physical size and its
// text stays sharp. Made without a DPI, it holds the measures of 96 DPI.
constexpr int kBaseDpi = 96;
struct PopupMetrics {
    int dpi = kBaseDpi;
    ScreenSize fullSize{kPopupWidth, kPopupHeight};  // the size it grows to
    int slideStep = kSlideStepPixels;                // growth per timer tick
    int edgeGap = 2;                                 // from the work area's right edge, growing vertically
    int titleBandHeight = 20;                        // the coloured band at the top
    int bodyBottom = 135;                            // the white body ends, the bottom band begins
    int bottomBandHeight = 144;                      // taller than what shows of it
    int iconLeft = 2;
    int iconTop = 2;
    ScreenRect titleText{1, 2, 199, 17};
    ScreenRect bodyText{1, 20, 199, 134};
    int titleFontHeight = 15;  // cell height, logical units
};

// A length in pixels at 96 DPI, at `dpi`; a DPI below 1 counts as 96.
int ScaleForDpi(int pixels, int dpi);
PopupMetrics PopupMetricsForDpi(int dpi);
// A font height (negative: character height) made for one DPI, for another.
int ScaleFontHeight(int height, int fromDpi, int toDpi);

// Lays the text out vertically in the body: texts of one or two lines get a
// blank line above them so they sit near the middle; texts of three to six
// lines are shown as they are; longer ones keep their first five lines and
// their last line, so both the start of an alert and its closing line (most
// often the outcome) stay in view, and nothing runs past the body.
std::string FormatPopupText(const std::string &text);

// The popup's text for an alert: what follows its level (see AlertLevelEnd),
// which is not shown, or the whole text when it has none, laid out by
// FormatPopupText.
std::string PopupBodyText(const std::string &alert);

// A text of the program's own (the start-up notice, the mail program's
// status texts) made ready for the popup: led by an empty level, so that no
// part of it (a branded name with a colon) is taken for one.
std::string TextShownWhole(const std::string &text);

// The start-up notice for the product's name.
std::string StartupNoticeText(const std::string &productName);

// Whether a cycle's first slide step is taken at once rather than on the
// slide timer. A window timer fires no sooner than its resolution, so a start
// delay at or below it would only wait for the first tick (about 10 ms, and
// 15.6 ms on a default Windows) for nothing: such a delay means now.
bool SlideStartsAtOnce(int startDelayMs, int timerResolutionMs);

// Where a cycle starts and which way it grows. A work area shorter than the
// screen means a taskbar at the top or bottom: the popup grows vertically out
// of it, the edge gap in from the work area's right edge. Otherwise (taskbar at
// the left or right, or hidden) it grows sideways, its lower edge on the work
// area's lower edge.
struct SlidePlan {
    ScreenRect extent;  // zero width or height: nothing shows yet
    SlideDirection direction = SlideDirection::Up;
};
SlidePlan PlanSlide(const ScreenSize &screen, const ScreenRect &workArea,
                    const PopupMetrics &metrics = PopupMetrics{});

// One tick of the slide-in, which grows `extent` by one step.
enum class SlideInStep {
    FirstShow,  // the first step: place the window topmost and show it
    Grow,       // move and size the window to the new extent
    Full,       // grown enough: stop sliding and hold; the window is not moved
};
SlideInStep StepSlideIn(ScreenRect &extent, SlideDirection direction,
                        const PopupMetrics &metrics = PopupMetrics{});

// One tick of the slide-out, which shrinks `extent` by one step.
enum class SlideOutStep {
    Shrink,    // move and size the window to the new extent
    Finished,  // nothing left: hide the window, the cycle is over
};
SlideOutStep StepSlideOut(ScreenRect &extent, SlideDirection direction,
                          const PopupMetrics &metrics = PopupMetrics{});
