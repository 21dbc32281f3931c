// The popup window in this process: its window, the hand-over of texts from
// other threads, clicks, painting and one whole cycle.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "alerts/AlertChannel.h"
#include "alerts/MessageRecorder.h"
#include "alerts/MsgWnd.h"
#include "core/ProductState.h"
#include "tests/harness/Harness.h"
#include "tests/unit/TestWindows.h"

namespace {

using testwin::PumpUntil;

// Runs the call on another thread and waits for it WITHOUT dispatching this
// thread's messages: a call that needs the window's thread would stall here.
// True when it returned in time.
bool RunOnOtherThreadWithoutPumping(const std::function<void()> &call) {
    HANDLE returned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([&] {
        call();
        SetEvent(returned);
    });
    const bool inTime = WaitForSingleObject(returned, 5000) == WAIT_OBJECT_0;
    // Let a stalled call finish before the thread is joined.
    if (!inTime) PumpUntil([&] { return WaitForSingleObject(returned, 0) == WAIT_OBJECT_0; }, 10000);
    worker.join();
    CloseHandle(returned);
    return inTime;
}

RECT WindowRect(HWND hwnd) {
    RECT r = {};
    GetWindowRect(hwnd, &r);
    return r;
}

RECT WorkArea() {
    RECT r = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// The popup's rectangle at its largest: vertically 144 of its 145 pixels,
// sideways 198 of its 200, at the lower right of the work area.
RECT ExpectedLargestRect() {
    const RECT w = WorkArea();
    if (w.bottom - w.top != GetSystemMetrics(SM_CYSCREEN)) {
        if (w.top != 0) return RECT{w.right - 202, w.top, w.right - 2, w.top + 144};
        return RECT{w.right - 202, w.bottom - 144, w.right - 2, w.bottom};
    }
    if (w.left != 0) return RECT{w.left, w.bottom - 145, w.left + 198, w.bottom};
    return RECT{w.right - 198, w.bottom - 145, w.right, w.bottom};
}

bool SameRect(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const RECT &r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) +
           "," + std::to_string(r.bottom) + ")";
}

// How wide what is drawn over the background spreads in `area` of the
// window's client area, from the leftmost to the rightmost column that is not
// all background; 0 for none.
int InkWidth(HWND window, const RECT &area, COLORREF background) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    BITMAPINFO info = harness::TopDownRgb32(width, height);
    void *bits = nullptr;
    HDC screen = GetDC(window);
    HDC copy = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    int left = width;
    int right = -1;
    if (bitmap != nullptr && bits != nullptr) {
        HGDIOBJ old = SelectObject(copy, bitmap);
        BitBlt(copy, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
        GdiFlush();
        const DWORD plain =
            (GetRValue(background) << 16) | (GetGValue(background) << 8) | GetBValue(background);
        const DWORD *pixels = static_cast<const DWORD *>(bits);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if ((pixels[y * width + x] & 0xFFFFFF) == plain) continue;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        SelectObject(copy, old);
        DeleteObject(bitmap);
    }
    DeleteDC(copy);
    ReleaseDC(window, screen);
    return right < 0 ? 0 : right - left + 1;
}

void Click(const CMsgWnd &popup) { SendMessageA(popup.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10)); }

bool CycleOverSignalled(const CMsgWnd &popup) {
    return WaitForSingleObject(popup.CycleOverEvent(), 0) == WAIT_OBJECT_0;
}

// Other threads' texts reach the popup through the user-interface thread's
// hand-over, which a frame of this thread takes.
class PopupWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr)); }
    testwin::TestApp app;
    testwin::RecordingFrame frame;
};

TEST_F(PopupWindowTest, CreatedHiddenAsAToolPopup) {
    CMsgWnd popup;
    HWND hwnd = popup.Handle();
    ASSERT_TRUE(popup.Exists());

    char className[64] = {};
    GetClassNameA(hwnd, className, sizeof className);
    EXPECT_STREQ(className, "BrimvaultPopup");
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetParent(hwnd), nullptr);
    EXPECT_EQ(popup.GetText(), "");
    const RECT r = WindowRect(hwnd);
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(r.bottom - r.top, 0);

    // The system adds WS_CLIPSIBLINGS to every top-level window.
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE) & ~WS_CLIPSIBLINGS;
    EXPECT_EQ(style, static_cast<LONG>(WS_POPUP | WS_BORDER));
    EXPECT_NE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0) << "no taskbar button";
    EXPECT_TRUE(popup.IsDone());
}

TEST_F(PopupWindowTest, ShowMessageFromAnotherThreadIsHandedToTheWindowThread) {
    CMsgWnd popup;
    bool doneWhenReturned = true;
    ASSERT_TRUE(RunOnOtherThreadWithoutPumping([&] {
        popup.ShowMessage("ERROR:Disk full", 1);
        doneWhenReturned = popup.IsDone();
    })) << "ShowMessage must not wait for the window's thread";
    EXPECT_FALSE(doneWhenReturned);
    EXPECT_FALSE(CycleOverSignalled(popup)) << "reset before ShowMessage returned";
    EXPECT_EQ(popup.GetText(), "") << "the text is set on the window's thread only";
    EXPECT_FALSE(popup.IsVisible());

    EXPECT_TRUE(PumpUntil([&] { return popup.GetText() == "\nDisk full"; }, 5000));
    EXPECT_TRUE(PumpUntil([&] { return popup.IsVisible(); }, 5000));
    EXPECT_NE(GetWindowLongA(popup.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_FALSE(popup.IsDone());

    EXPECT_FALSE(CycleOverSignalled(popup));
    Click(popup);
    EXPECT_FALSE(popup.IsVisible());
    EXPECT_TRUE(popup.IsDone());
    EXPECT_TRUE(CycleOverSignalled(popup));
}

// A cycle that ends while a handed-over text waits in the queue must not
// report done: the caller is waiting for that text's cycle.
TEST_F(PopupWindowTest, CycleEndingBeforeAHandedTextArrivesStaysNotDone) {
    CMsgWnd popup;
    popup.ShowMessage("INFO:first", 1);
    ASSERT_TRUE(PumpUntil([&] { return popup.IsVisible(); }, 5000));

    ASSERT_TRUE(RunOnOtherThreadWithoutPumping([&] { popup.ShowMessage("INFO:second", 1); }));
    Click(popup);  // handled at once, before the queued text is received
    EXPECT_FALSE(popup.IsVisible());
    EXPECT_FALSE(popup.IsDone());
    EXPECT_FALSE(CycleOverSignalled(popup));

    EXPECT_TRUE(PumpUntil([&] { return popup.IsVisible(); }, 5000));
    EXPECT_EQ(popup.GetText(), "\nsecond");
    Click(popup);
    EXPECT_TRUE(popup.IsDone());
}

// A text the hand-over cannot deliver is dropped, and the popup is done
// again, so the display loop waiting for its cycle moves on.
TEST_F(PopupWindowTest, ATextTheHandOverDropsLeavesThePopupDone) {
    struct Case {
        const char *what;
        bool frameGoesFirst;
    } cases[] = {
        {"no frame takes the hand-over", true},
        {"the frame goes while the text is on its way", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testwin::RecordingFrame ownFrame;
        frame.Destroy();
        ASSERT_TRUE(ownFrame.LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr));
        CMsgWnd popup;
        if (c.frameGoesFirst) ownFrame.Destroy();
        bool doneWhenReturned = false;
        ASSERT_TRUE(RunOnOtherThreadWithoutPumping([&] {
            popup.ShowMessage("ERROR:Disk full", 1);
            doneWhenReturned = popup.IsDone();
        }));
        EXPECT_EQ(doneWhenReturned, c.frameGoesFirst);
        ownFrame.Destroy();
        EXPECT_TRUE(popup.IsDone());
        EXPECT_TRUE(CycleOverSignalled(popup));
        PumpUntil([] { return false; }, 200);
        EXPECT_EQ(popup.GetText(), "") << "the text never reached the window";
        EXPECT_FALSE(popup.IsVisible());
    }
}

TEST_F(PopupWindowTest, ClickDuringSlideInHidesAtOnce) {
    CMsgWnd popup;
    popup.ShowMessage("WARNING:Backup late", 1);
    EXPECT_FALSE(popup.IsDone());
    // One step out, and no message taken since: a pump here could take
    // every later step on a slow machine, where each turn outlasts the
    // step's timer.
    ASSERT_TRUE(popup.IsVisible());
    const RECT shown = WindowRect(popup.Handle());
    // Sideways on a bare screen, upwards out of a taskbar band: either way
    // the sliding side is still short of its largest.
    const RECT largest = ExpectedLargestRect();
    if (largest.right - largest.left == 198) {
        EXPECT_LT(shown.right - shown.left, 198) << "still sliding in";
    } else {
        EXPECT_LT(shown.bottom - shown.top, 144) << "still sliding in";
    }

    Click(popup);
    EXPECT_FALSE(popup.IsVisible());
    EXPECT_TRUE(popup.IsDone());
}

// A start delay no longer than the window timer's resolution means now: the
// first step is taken as soon as the window's thread has the text, and the
// timer carries the steps after it. A longer delay still waits for its timer.
TEST_F(PopupWindowTest, ShortStartDelaysTakeTheFirstStepAtOnce) {
    struct Case {
        int delayMs;
        bool fromOtherThread;
        bool atOnce;
    } cases[] = {
        {1, false, true}, {1, true, true},    {0, false, true},    {-5, false, true},
        {10, true, true}, {11, false, false}, {1000, true, false},
    };
    auto shortSide = [](HWND hwnd) {
        const RECT r = WindowRect(hwnd);
        return std::min(r.right - r.left, r.bottom - r.top);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("delay " + std::to_string(c.delayMs) + " ms" +
                     (c.fromOtherThread ? ", handed over" : ""));
        CMsgWnd popup;
        if (c.fromOtherThread) {
            ASSERT_TRUE(RunOnOtherThreadWithoutPumping([&] { popup.ShowMessage("INFO:Now", c.delayMs); }));
            // Receive the handed-over text and nothing else: the hand-over's
            // task is the frame's one message of the application's range.
            MSG msg;
            ASSERT_TRUE(PeekMessageA(&msg, frame.Handle(), WM_APP, 0xBFFF, PM_REMOVE));
            DispatchMessageA(&msg);
        } else {
            popup.ShowMessage("INFO:Now", c.delayMs);
        }
        EXPECT_EQ(popup.GetText(), "\nNow");
        EXPECT_EQ(popup.IsVisible(), c.atOnce);
        if (c.atOnce) {
            EXPECT_EQ(shortSide(popup.Handle()), 3) << "one step out";
        }
        EXPECT_TRUE(PumpUntil([&] { return popup.IsVisible() && shortSide(popup.Handle()) > 3; }, 5000))
            << "the timer takes the later steps";
        Click(popup);
    }
}

TEST_F(PopupWindowTest, PaintsBandsBodyAndFrameInThePopupColour) {
    const PopupColor saved = productState.popupColor;
    // Only the low eight bits of each part count.
    productState.popupColor = PopupColor{172 + 256, 24 + 512, 32};
    const COLORREF band = RGB(172, 24, 32);
    const COLORREF white = RGB(255, 255, 255);
    {
        CMsgWnd popup;
        popup.ShowMessage("INFO:Painted", 1);
        const RECT largest = ExpectedLargestRect();
        ASSERT_TRUE(PumpUntil([&] { return SameRect(WindowRect(popup.Handle()), largest); }, 10000))
            << "largest " << Describe(WindowRect(popup.Handle())) << ", expected " << Describe(largest);
        UpdateWindow(popup.Handle());

        win::ScopedWindowDC dc(popup.Handle(), GetWindowDC(popup.Handle()));
        struct Probe {
            const char *what;
            int x, y;
            COLORREF expected;
        } probes[] = {
            {"title band", 190, 4, band},      {"body", 190, 100, white},
            {"bottom band", 100, 140, band},   {"frame, left edge", 0, 70, band},
            {"frame, top edge", 100, 0, band},
        };
        for (const auto &p : probes) {
            EXPECT_EQ(GetPixel(dc.Get(), p.x, p.y), p.expected) << p.what;
        }
        Click(popup);
    }
    productState.popupColor = saved;
}

// With a taskbar band at the bottom the popup rises out of it instead.
TEST_F(PopupWindowTest, RisesFromATaskbarAtTheBottom) {
    RECT whole = WorkArea();
    RECT banded = whole;
    banded.bottom -= 30;
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &banded, 0));
    {
        CMsgWnd popup;
        popup.ShowMessage("INFO:Rising", 1);
        const RECT largest = RECT{banded.right - 202, banded.bottom - 144, banded.right - 2, banded.bottom};
        EXPECT_TRUE(PumpUntil([&] { return SameRect(WindowRect(popup.Handle()), largest); }, 10000))
            << "largest " << Describe(WindowRect(popup.Handle())) << ", expected " << Describe(largest);
        Click(popup);
    }
    SystemParametersInfoA(SPI_SETWORKAREA, 0, &whole, 0);
}

bool RecordSeen(std::uint64_t id) {
    for (const MessageRecord &record : messageRecorder.Take(0, false))
        if (record.id == id) return record.seen;
    return false;
}

// A record counts as seen once the popup has its text on the screen, and
// only then: not when its cycle is cut off before it showed, nor when there
// is no window to show it.
TEST_F(PopupWindowTest, ARecordIsSeenOnlyOnceItsTextIsOnTheScreen) {
    enum class Way { kShown, kCutOffBeforeItShowed, kNoWindow };
    struct Case {
        const char *what;
        Way way;
        bool seen;
    } cases[] = {
        {"shown", Way::kShown, true},
        {"cut off while it waited for its start", Way::kCutOffBeforeItShowed, false},
        {"no window", Way::kNoWindow, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        messageRecorder.Clear();
        const std::uint64_t id = messageRecorder.Record("ERROR:Disk full");
        CMsgWnd popup;
        if (c.way == Way::kNoWindow) {
            ASSERT_TRUE(DestroyWindow(popup.Handle()));
        }
        const int delayMs = c.way == Way::kCutOffBeforeItShowed ? 5000 : 1;
        ASSERT_TRUE(
            RunOnOtherThreadWithoutPumping([&] { popup.ShowMessage("ERROR:Disk full", delayMs, id); }));
        EXPECT_FALSE(RecordSeen(id)) << "handed over, not yet shown";
        if (c.way == Way::kShown) {
            ASSERT_TRUE(PumpUntil([&] { return popup.IsVisible(); }, 5000));
        } else if (c.way == Way::kCutOffBeforeItShowed) {
            ASSERT_TRUE(PumpUntil([&] { return popup.GetText() == "\nDisk full"; }, 5000));
            EXPECT_FALSE(popup.IsVisible());
            popup.ShowMessage("INFO:later", 1);
            ASSERT_TRUE(popup.IsVisible());
        } else {
            PumpUntil([] { return false; }, 200);
        }
        EXPECT_EQ(RecordSeen(id), c.seen);
        if (popup.Exists()) Click(popup);
    }
    messageRecorder.Clear();
}

// The display loop's view: a text from its thread, then it waits for done.
// The text shows in one whole cycle that grows to full size at the lower
// right and then goes away by itself.
TEST_F(PopupWindowTest, AMessageShowsInOneWholeCycle) {
    CMsgWnd popup;
    ASSERT_TRUE(RunOnOtherThreadWithoutPumping([&] { popup.ShowMessage("INFO:only", 1); }));

    std::set<std::string> textsSeen;
    int appearances = 0;
    bool wasVisible = false;
    bool reachedLargest = false;
    const RECT largest = ExpectedLargestRect();
    const bool finished = PumpUntil(
        [&] {
            const bool visible = popup.IsVisible();
            if (visible) {
                textsSeen.insert(popup.GetText());
                reachedLargest = reachedLargest || SameRect(WindowRect(popup.Handle()), largest);
            }
            if (visible && !wasVisible) ++appearances;
            wasVisible = visible;
            return popup.IsDone();
        },
        20000);
    ASSERT_TRUE(finished) << "the cycle ends by itself";
    EXPECT_TRUE(CycleOverSignalled(popup));
    EXPECT_FALSE(popup.IsVisible());
    EXPECT_EQ(appearances, 1);
    EXPECT_EQ(textsSeen, std::set<std::string>{"\nonly"});
    EXPECT_TRUE(reachedLargest) << "expected " << Describe(largest);
}

// A popup whose window is gone (its creation failed, or the program is
// ending) drops the text and stays done, so the display loop moves on.
TEST_F(PopupWindowTest, WithoutAWindowATextIsDroppedAndThePopupStaysDone) {
    struct Case {
        const char *what;
        bool midCycle;
        bool fromOtherThread;
    } cases[] = {
        {"from another thread", false, true},
        {"from another thread, the window gone during a cycle", true, true},
        {"from the window's own thread", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CMsgWnd popup;
        if (c.midCycle) {
            popup.ShowMessage("INFO:showing", 1);
            ASSERT_FALSE(popup.IsDone());
        }
        ASSERT_TRUE(DestroyWindow(popup.Handle()));
        bool doneAfter = false;
        bool landedInCallersQueue = true;
        auto show = [&] {
            popup.ShowMessage("ERROR:nobody sees this", 1);
            doneAfter = popup.IsDone();
            // Nothing handed over either, to the frame or elsewhere.
            MSG msg;
            landedInCallersQueue = PeekMessageA(&msg, nullptr, WM_APP, 0xBFFF, PM_REMOVE) != FALSE;
        };
        if (c.fromOtherThread) {
            ASSERT_TRUE(RunOnOtherThreadWithoutPumping(show));
        } else {
            show();
        }
        EXPECT_TRUE(doneAfter);
        EXPECT_TRUE(CycleOverSignalled(popup));
        EXPECT_FALSE(landedInCallersQueue);
    }
}

TEST(PopupStartupNoticeTest, ShownOnlyWhenAlertsAreOn) {
    const bool savedEnabled = productState.alertsEnabled;
    const std::string savedName = productState.productName;
    productState.productName = "Brimvault";

    productState.alertsEnabled = false;
    alertPopup.SetText("before");
    const bool doneBefore = alertPopup.IsDone();
    ShowStartupNotice();
    EXPECT_EQ(alertPopup.GetText(), "before");
    EXPECT_EQ(alertPopup.IsDone(), doneBefore);
    EXPECT_FALSE(alertPopup.IsVisible());

    productState.alertsEnabled = true;
    ShowStartupNotice();
    EXPECT_EQ(alertPopup.GetText(), "\nBrimvault web server started. Starting Brimvault application now ...");
    EXPECT_FALSE(alertPopup.IsDone());
    EXPECT_FALSE(alertPopup.IsVisible()) << "the notice waits a second before it slides out";

    Click(alertPopup);
    EXPECT_TRUE(alertPopup.IsDone());
    productState.alertsEnabled = savedEnabled;
    productState.productName = savedName;
}

// The dispatch's needs, for a channel that only holds the notice.
class NoticeOnlyHost : public AlertDispatchHost {
public:
    std::string ProductName() override { return "Brimvault"; }
    int AskTimed(const std::string &, const std::string &, UINT, DWORD, int) override { return IDCANCEL; }
    void CloseOutlook() override {}
    void StartOutlook() override {}
    bool StartWarning(std::unique_ptr<std::string>) override { return false; }
    std::uint64_t RecordMessage(const std::string &text) override {
        recorded.push_back(text);
        return 1;
    }
    std::vector<std::string> recorded;
};

// The notice goes to the display loop, which holds it with the popups while
// the user must not be disturbed; it is the program's own, so it is neither
// a message of the history nor the icon's last alert, and no part of it is
// taken for a level: the branded name's colon stays.
TEST(PopupStartupNoticeTest, IsHandedToTheDisplayLoopAsTheProgramsOwn) {
    const bool savedEnabled = productState.alertsEnabled;
    const std::string savedName = productState.productName;
    productState.productName = "Brim:vault";
    productState.alertsEnabled = true;
    NoticeOnlyHost host;
    CAlertChannel channel(host);
    alertPopup.SetText("before");
    ShowStartupNotice(&channel);
    const QueuedAlert queued = channel.TakeAlert();
    EXPECT_EQ(queued.text, "Brim:vault web server started. Starting Brim:vault application now ...");
    EXPECT_TRUE(queued.notice);
    EXPECT_TRUE(queued.own);
    EXPECT_EQ(queued.recordId, 0u);
    EXPECT_EQ(alertPopup.GetText(), "before");
    EXPECT_TRUE(host.recorded.empty());
    EXPECT_EQ(channel.GetLastAlert(), "");
    productState.alertsEnabled = savedEnabled;
    productState.productName = savedName;
}

// The engine's text and the branded title are drawn as they are: an
// ampersand is not a mnemonic that hides itself and underlines the next
// letter. "R&D" is wider than "RD" then; taken as a mnemonic it is as wide.
TEST_F(PopupWindowTest, AmpersandsAreDrawnAsText) {
    const std::string savedTitle = productState.appTitle;
    const PopupColor savedColor = productState.popupColor;
    productState.popupColor = PopupColor{0, 0, 128};
    auto inkWidths = [](const std::string &title, const std::string &alert) {
        productState.appTitle = title;
        CMsgWnd popup;
        popup.ShowMessage(alert, 1);
        const RECT largest = ExpectedLargestRect();
        EXPECT_TRUE(PumpUntil([&] { return SameRect(WindowRect(popup.Handle()), largest); }, 10000));
        InvalidateRect(popup.Handle(), nullptr, FALSE);
        UpdateWindow(popup.Handle());
        // Client coordinates: the title band above 19, the white body below.
        const std::pair<int, int> widths{InkWidth(popup.Handle(), RECT{0, 0, 196, 19}, RGB(0, 0, 128)),
                                         InkWidth(popup.Handle(), RECT{0, 20, 196, 133}, RGB(255, 255, 255))};
        Click(popup);
        return widths;
    };
    const std::pair<int, int> withAmpersands = inkWidths("AT&T", "INFO:R&D");
    const std::pair<int, int> without = inkWidths("ATT", "INFO:RD");
    productState.appTitle = savedTitle;
    productState.popupColor = savedColor;
    ASSERT_GT(without.first, 0) << "the title drawn";
    ASSERT_GT(without.second, 0) << "the alert drawn";
    EXPECT_GT(withAmpersands.first, without.first) << "title";
    EXPECT_GT(withAmpersands.second, without.second) << "alert";
}

}  // namespace
