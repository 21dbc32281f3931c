// The Recent Messages window in this process, over the process's recorder.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "alerts/HistoryWnd.h"
#include "alerts/MessageRecorder.h"
#include "tests/unit/TestWindows.h"
#include "win/Dpi.h"

namespace {

using testwin::PumpUntil;

// Drives the history window and the recorder through window messages, then reads back list lines,
// button states, unseen counts, the clipboard and the layout. The helpers look up controls by id
// in whatever window is open at the time, so a test opens the window before it reads. Open fills
// the list at once, but a record made while the window is open shows only after its notice has
// been pumped, hence the PumpUntil after such records. Window and recorder outlive a single test,
// so the fixture resets both.
HWND Control(int id) { return GetDlgItem(historyWindow.Handle(), id); }

// Asks for the length first to size the buffer. A bad index makes the list box answer LB_ERR,
// which is -1, and the marker returned then fails a comparison with a readable value.
std::string LineAt(LRESULT index) {
    HWND list = Control(kHistoryList);
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
    if (length < 0) return "<no line>";
    std::string line(static_cast<size_t>(length), '\0');
    // LB_GETTEXT also writes a terminating zero, which lands on the terminator that the string
    // keeps past its last character.
    SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&line[0]));
    return line;
}

// Reads from index 0 down, so the order is the one on screen. An error count of -1 gives an empty
// vector, as an empty list does.
std::vector<std::string> ListLines() {
    std::vector<std::string> lines;
    const LRESULT count = SendMessageA(Control(kHistoryList), LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) lines.push_back(LineAt(i));
    return lines;
}

// A line without its time, which is the clock's: "LEVEL\ttext".
std::string Untimed(const std::string &line) {
    // "YYYY-MM-DD HH:MM:SS" and the tab.
    return line.size() > 20 && line[4] == '-' && line[13] == ':' && line[19] == '\t'
               ? line.substr(20)
               : "<no time: " + line + ">";
}

std::vector<std::string> UntimedLines() {
    std::vector<std::string> lines;
    for (const std::string &line : ListLines()) lines.push_back(Untimed(line));
    return lines;
}

// Copies the text while the clipboard is open and the block is locked, since the pointer is not to
// be used after that. The handle stays the clipboard's and is not freed here. Without CF_TEXT data
// the result is empty.
std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return "<clipboard busy>";
    HANDLE data = GetClipboardData(CF_TEXT);
    if (data != nullptr) {
        const char *bytes = static_cast<const char *>(GlobalLock(data));
        if (bytes != nullptr) text = bytes;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// BM_CLICK is sent, not posted: the button's command has been handled when this returns, and no
// message queue needs pumping first.
void Click(int id) { SendMessageA(Control(id), BM_CLICK, 0, 0); }

class HistoryWindowTest : public ::testing::Test {
protected:
    // The recorder tells the window through the hidden frame, as in the
    // program.
    void SetUp() override {
        ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr));
        messageRecorder.Clear();
    }
    // Runs after a failed assertion too, so a test that stops halfway leaves no window, records or
    // replaced desktop query to the next one. The window goes before the frame that brings it its
    // notices.
    void TearDown() override {
        historyWindow.SetDesktopQuery(nullptr);
        historyWindow.Destroy();
        messageRecorder.Clear();
        frame.Destroy();
    }
    // Declared before the frame, so it is constructed first and destroyed last.
    testwin::TestApp app;
    testwin::RecordingFrame frame;
};

}  // namespace

TEST_F(HistoryWindowTest, ListsNewestFirstAndFollowsNewRecords) {
    messageRecorder.Record("ERROR:Backup failed");
    messageRecorder.Record("Outlook Backup has been completed\nBrimvault is now restarting Outlook");
    messageRecorder.Record("SUCCESS:Backup done");
    // Nothing has been shown yet, so all three records count as unseen; opening the window below
    // is what brings the count to zero.
    ASSERT_EQ(messageRecorder.UnseenCount(), 3u);
    historyWindow.Open();
    ASSERT_TRUE(historyWindow.IsVisible());
    // A line break inside a message becomes a space, as a list line is a single row. A message
    // without a level prefix has an empty level, so its line starts with the tab.
    EXPECT_EQ(UntimedLines(), (std::vector<std::string>{
                                  "SUCCESS\tBackup done",
                                  "\tOutlook Backup has been completed Brimvault is now restarting Outlook",
                                  "ERROR\tBackup failed",
                              }));
    EXPECT_EQ(messageRecorder.UnseenCount(), 0u) << "shown in the window, so seen";

    messageRecorder.Record("WARNING:Low space");
    ASSERT_TRUE(PumpUntil([] { return ListLines().size() == 4; }, 3000));
    EXPECT_EQ(UntimedLines().front(), "WARNING\tLow space");
    EXPECT_EQ(messageRecorder.UnseenCount(), 0u);

    // The list keeps as many as the history does.
    for (int i = 1; i <= 500; ++i) messageRecorder.Record("INFO:n" + std::to_string(i));
    // Waits for the newest line and not for a count: with the four earlier records the list is
    // already at 500 lines after n496, while four more are still to come.
    ASSERT_TRUE(PumpUntil([] { return Untimed(LineAt(0)) == "INFO\tn500"; }, 5000));
    EXPECT_EQ(SendMessageA(Control(kHistoryList), LB_GETCOUNT, 0, 0), 500);
    // 4 + 500 records were made and 500 are kept, so the four oldest have dropped out and n1 is
    // the last line, at index 499.
    EXPECT_EQ(Untimed(LineAt(499)), "INFO\tn1");
}

TEST_F(HistoryWindowTest, OpeningAgainBringsTheOpenWindowBack) {
    historyWindow.Open();
    const HWND first = historyWindow.Handle();
    ShowWindow(first, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(first));
    historyWindow.Open();
    EXPECT_EQ(historyWindow.Handle(), first) << "no second window";
    EXPECT_FALSE(IsIconic(first));
    // The search starts after the first window in the Z order, so that window does not find itself
    // and a hit would be a second one.
    EXPECT_EQ(FindWindowExA(nullptr, first, kHistoryClassName, nullptr), nullptr);
}

TEST_F(HistoryWindowTest, CopyTakesTheSelectedLinesAndClearEmptiesTheList) {
    for (const char *alert : {"ERROR:one", "WARNING:two", "INFO:three"}) messageRecorder.Record(alert);
    historyWindow.Open();
    // Kept with their times, because the copied text is compared with the complete lines and the
    // list is emptied later.
    const std::vector<std::string> lines = ListLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FALSE(IsWindowEnabled(Control(kHistoryCopy))) << "nothing selected";
    EXPECT_TRUE(IsWindowEnabled(Control(kHistoryClear)));

    HWND list = Control(kHistoryList);
    // Selects the first and the last of three lines, leaving a gap, so that a copy of the whole
    // range from first to last would show up as a difference.
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    SendMessageA(list, LB_SETSEL, TRUE, 2);
    // The list tells its window of a change made by the user, not by a message.
    SendMessageA(historyWindow.Handle(), WM_COMMAND, MAKEWPARAM(kHistoryList, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    ASSERT_TRUE(IsWindowEnabled(Control(kHistoryCopy)));
    Click(kHistoryCopy);
    // Each copied line ends in CR LF, the last one included, and they come in list order: "three"
    // at index 0, then "one" at index 2.
    EXPECT_EQ(ClipboardText(), lines[0] + "\r\n" + lines[2] + "\r\n");
    EXPECT_EQ(Untimed(lines[0]), "INFO\tthree");

    Click(kHistoryClear);
    EXPECT_TRUE(ListLines().empty());
    // Clear empties the recorder's history as well; otherwise the next refresh would bring the old
    // lines back.
    EXPECT_TRUE(messageRecorder.Take(0, false).empty());
    EXPECT_FALSE(IsWindowEnabled(Control(kHistoryClear)));

    messageRecorder.Record("ERROR:after the clear");
    ASSERT_TRUE(PumpUntil([] { return ListLines().size() == 1; }, 3000));
    EXPECT_EQ(UntimedLines(), std::vector<std::string>{"ERROR\tafter the clear"});
}

TEST_F(HistoryWindowTest, EscapeClosesAndTabMovesAsInADialog) {
    messageRecorder.Record("ERROR:one");
    historyWindow.Open();
    HWND list = Control(kHistoryList);
    SetFocus(list);
    // As the message loop hands the keys over.
    MSG tab = {list, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    // True means the key was used up as dialog navigation, so a message loop would not dispatch it
    // any further.
    EXPECT_TRUE(app.TakeDialogKey(tab));
    // The condition is never met, so this pumps for the full 50 ms and lets whatever the key set
    // off run to its end.
    PumpUntil([] { return false; }, 50);
    EXPECT_NE(GetFocus(), list) << "Tab left the list";

    // Addressed to the control that has the focus now, which after the Tab is no longer the list:
    // Escape has to work from there too.
    MSG escape = {GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    EXPECT_TRUE(app.TakeDialogKey(escape));
    PumpUntil([] { return false; }, 50);
    EXPECT_FALSE(historyWindow.Exists());

    // Records arriving now go to no window, and count as new.
    messageRecorder.Record("WARNING:while closed");
    // "one" was seen while the window was open, so only the later record counts.
    EXPECT_EQ(messageRecorder.UnseenCount(), 1u);
}

// Clear takes what the list shows: a record that arrived since its last
// refresh is not in it yet, so it stays and shows at the next.
TEST_F(HistoryWindowTest, ClearLeavesARecordTheListHasNotShownYet) {
    messageRecorder.Record("ERROR:shown");
    historyWindow.Open();
    ASSERT_EQ(ListLines().size(), 1u);
    messageRecorder.Record("WARNING:not yet shown");  // its notice waits in the queue
    // The click is sent straight to the button and so overtakes the waiting notice. Pumping before
    // this line would list the second record, and Clear would then take it as well.
    Click(kHistoryClear);
    EXPECT_TRUE(ListLines().empty());
    const std::vector<MessageRecord> left = messageRecorder.Take(0, false);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].text, "not yet shown");
    ASSERT_TRUE(PumpUntil([] { return ListLines().size() == 1; }, 3000));
    EXPECT_EQ(UntimedLines(), std::vector<std::string>{"WARNING\tnot yet shown"});
}

// Moved to a monitor of twice the DPI, the window takes the rectangle the
// system suggests and its margins, buttons, least size and font grow with it;
// back, they are as before.
TEST_F(HistoryWindowTest, ScalesToTheDpiOfItsMonitor) {
    historyWindow.Open();
    const HWND window = historyWindow.Handle();
    // Gives a control's rectangle in the window's client coordinates. GetWindowRect answers in
    // screen coordinates, and mapping the RECT as two points moves both corners.
    auto place = [window](int id) {
        RECT r = {};
        GetWindowRect(Control(id), &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&r), 2);
        return r;
    };
    // A LOGFONT height is negative when it gives the character height and positive for the cell
    // height; only the size matters here, so the sign is dropped.
    auto fontHeight = [] {
        LOGFONTA font = {};
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(Control(kHistoryCopy), WM_GETFONT, 0, 0)),
                   sizeof font, &font);
        return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    };
    // Asks as the system does before a resize. The structure starts zeroed, so a least size found
    // in it was put there while the message was handled.
    auto leastSize = [window] {
        MINMAXINFO limits = {};
        SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        return limits.ptMinTrackSize;
    };
    ASSERT_EQ(win::SystemDpi(), 96) << "the test prefix runs at 96 DPI";
    const LONG baseFont = fontHeight();
    ASSERT_GT(baseFont, 0);

    // The sizes are those at 96 DPI times dpi / 96: a button of 80 by 24 becomes 160 by 48 at 192.
    // The order of the rows matters: the second returns from 192 to 96, so sizes scaled from the
    // current ones with rounding or compounding would not come back to the base.
    struct Case {
        int dpi;
        RECT suggested;
        int margin, buttonWidth, buttonHeight;
        LONG leastWidth, leastHeight;
        LONG font;
    } cases[] = {
        {192, {40, 30, 40 + 900, 30 + 600}, 16, 160, 48, 640, 360, 2 * baseFont},
        {96, {50, 40, 50 + 450, 40 + 300}, 8, 80, 24, 320, 180, baseFont},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dpi);
        // Both words of wParam carry the DPI, for x and y, and lParam points to the suggested
        // rectangle. Sending keeps that pointer valid until the window has used it.
        SendMessageA(window, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(c.dpi, c.dpi),
                     reinterpret_cast<LPARAM>(&c.suggested));
        RECT r = {};
        GetWindowRect(window, &r);
        EXPECT_EQ(r.left, c.suggested.left);
        EXPECT_EQ(r.top, c.suggested.top);
        EXPECT_EQ(r.right, c.suggested.right);
        EXPECT_EQ(r.bottom, c.suggested.bottom);

        RECT client = {};
        GetClientRect(window, &client);
        // Clear sits in the bottom right corner, Copy one margin to its left, and the list above
        // them. At 192 DPI Copy therefore ends 16 + 160 + 16 = 192 pixels from the client area's
        // right edge.
        const RECT clear = place(kHistoryClear);
        EXPECT_EQ(clear.right - clear.left, c.buttonWidth);
        EXPECT_EQ(clear.bottom - clear.top, c.buttonHeight);
        EXPECT_EQ(client.right - clear.right, c.margin);
        EXPECT_EQ(client.bottom - clear.bottom, c.margin);
        const RECT copy = place(kHistoryCopy);
        EXPECT_EQ(clear.left - copy.right, c.margin);
        const RECT list = place(kHistoryList);
        EXPECT_EQ(list.left, c.margin);
        EXPECT_EQ(list.top, c.margin);
        EXPECT_EQ(clear.top - list.bottom, c.margin);

        const POINT least = leastSize();
        EXPECT_EQ(least.x, c.leastWidth);
        EXPECT_EQ(least.y, c.leastHeight);
        EXPECT_EQ(fontHeight(), c.font);
    }
}

// Listed is not seen: a window on the taskbar or behind another one shows
// the user nothing until it comes to the front.
TEST_F(HistoryWindowTest, MinimizedOrBehindOthersItMarksNothingSeen) {
    historyWindow.Open();
    const HWND window = historyWindow.Handle();
    // A precondition of the rest: the unseen counts below depend on which window is in front.
    ASSERT_EQ(GetForegroundWindow(), window);

    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    messageRecorder.Record("ERROR:while minimized");
    // The list is refreshed even while minimized, so the count of 1 below comes from the window's
    // state and not from a missing refresh.
    ASSERT_TRUE(PumpUntil([] { return ListLines().size() == 1; }, 3000));
    EXPECT_EQ(messageRecorder.UnseenCount(), 1u);
    ShowWindow(window, SW_RESTORE);
    EXPECT_TRUE(PumpUntil([] { return messageRecorder.UnseenCount() == 0; }, 3000)) << "restored: seen";

    // Another window in front.
    HWND other = CreateWindowExA(0, "STATIC", "in front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other; }, 3000));
    messageRecorder.Record("WARNING:while behind");
    ASSERT_TRUE(PumpUntil([] { return ListLines().size() == 2; }, 3000));
    // One and not two: the record made while minimized was seen at the restore.
    EXPECT_EQ(messageRecorder.UnseenCount(), 1u);
    historyWindow.Open();
    EXPECT_TRUE(PumpUntil([] { return messageRecorder.UnseenCount() == 0; }, 3000)) << "in front again: seen";
    DestroyWindow(other);
}

namespace {

// What the fake query answers, kept outside it so that a test can change the answer while the
// window is open.
bool desktopIsOurs = true;
bool FakeDesktopQuery() { return desktopIsOurs; }

}  // namespace

// Locking the workstation deactivates no window: a window left in front
// overnight must still mark nothing seen while the session is locked, by
// either sign of it (the session's notification, or an input desktop that is
// not ours). Once unlocked, what it lists is seen.
TEST_F(HistoryWindowTest, WhileTheSessionIsLockedItMarksNothingSeen) {
    enum class Sign { kNotification, kInputDesktop };
    struct Case {
        const char *what;
        Sign sign;
    } cases[] = {{"told by the session's notification", Sign::kNotification},
                 {"the input desktop is not ours", Sign::kInputDesktop}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the window opens, as the second case leaves it false if it stops early and
        // the first records must count as seen.
        desktopIsOurs = true;
        historyWindow.SetDesktopQuery(FakeDesktopQuery);
        historyWindow.Open();
        const HWND window = historyWindow.Handle();
        ASSERT_EQ(GetForegroundWindow(), window);
        messageRecorder.Record("INFO:before the lock");
        ASSERT_TRUE(PumpUntil([] { return ListLines().size() == 1; }, 3000));
        EXPECT_EQ(messageRecorder.UnseenCount(), 0u) << "in front, unlocked: seen";

        if (c.sign == Sign::kNotification) {
            // Only the window is told; the session itself is not locked, so the window stays in
            // front, as the check below confirms.
            SendMessageA(window, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
        } else {
            desktopIsOurs = false;
        }
        messageRecorder.Record("ERROR:overnight");
        ASSERT_TRUE(PumpUntil([] { return ListLines().size() == 2; }, 3000));
        EXPECT_EQ(GetForegroundWindow(), window) << "still active";
        // Both records are listed, but the first was seen before the lock, so only "overnight"
        // counts.
        EXPECT_EQ(messageRecorder.UnseenCount(), 1u);
        EXPECT_EQ(messageRecorder.Unseen().worst, MessageLevel::Error) << "the icon gets its mark";

        if (c.sign == Sign::kNotification) {
            SendMessageA(window, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
        } else {
            desktopIsOurs = true;
            historyWindow.Open();  // the next look finds the desktop ours again
        }
        EXPECT_TRUE(PumpUntil([] { return messageRecorder.UnseenCount() == 0; }, 3000)) << "unlocked: seen";
        // The next case needs a new window and an empty history, since it waits for exactly one
        // line and then two.
        historyWindow.Destroy();
        messageRecorder.Clear();
    }
}
