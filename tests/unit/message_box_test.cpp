// The self-closing message box, shown on a worker thread as its callers do.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/unit/TestWindows.h"
#include "win/MessageBoxes.h"

namespace {

// EnumThreadWindows goes on to the next window while this returns TRUE; FALSE ends the walk, with
// the handle stored through lp.
BOOL CALLBACK FindBox(HWND hwnd, LPARAM lp) {
    char name[16] = {};
    GetClassNameA(hwnd, name, sizeof name);
    // Visible only once its controls, the text among them, are made.
    if (std::string(name) != "#32770" || !IsWindowVisible(hwnd)) return TRUE;
    *reinterpret_cast<HWND *>(lp) = hwnd;
    return FALSE;
}

// Shows a timed box on its own thread; answers it with `answer` unless 0.
int ShowAndMaybeAnswer(DWORD timeoutMs, int timeoutResult, int answer, std::string *textSeen) {
    std::atomic<DWORD> threadId{0};
    std::atomic<bool> finished{false};
    int result = -1;
    std::thread worker([&] {
        threadId = GetCurrentThreadId();
        result = win::TimedMessageBox(nullptr, "Question?", "Caption", MB_YESNO | MB_ICONQUESTION, timeoutMs,
                                      timeoutResult);
        finished = true;
    });
    HWND box = nullptr;
    testwin::PumpUntil(
        [&] {
            // A box that closes before it is found sets finished, which ends the wait with box
            // still null, so nothing is read or posted.
            if (threadId != 0) EnumThreadWindows(threadId, FindBox, reinterpret_cast<LPARAM>(&box));
            return box != nullptr || finished;
        },
        10000);
    if (box != nullptr && textSeen != nullptr) {
        char text[256] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        *textSeen = text;
    }
    // WM_COMMAND with the button's id is what a click delivers; it is posted, so this thread does
    // not wait for the box to handle it.
    if (box != nullptr && answer != 0) PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
    worker.join();
    return result;
}

}  // namespace

TEST(TimedMessageBoxTest, AnswerReturnsTheButton) {
    std::string text;
    EXPECT_EQ(ShowAndMaybeAnswer(30000, 0, IDNO, &text), IDNO);
    EXPECT_EQ(text, "Question?");
    EXPECT_EQ(ShowAndMaybeAnswer(30000, 0, IDYES, nullptr), IDYES);
}

TEST(TimedMessageBoxTest, UnansweredBoxReturnsTheTimeoutResult) {
    EXPECT_EQ(ShowAndMaybeAnswer(400, 0, 0, nullptr), 0);
    // The timeout result comes back as given, even where it is also a button's id.
    EXPECT_EQ(ShowAndMaybeAnswer(400, IDYES, 0, nullptr), IDYES);
}

TEST(TimedMessageBoxTest, LeavesNoQuitMessageBehind) {
    // Starts true, so the test fails unless the peek really ran. PeekMessageA sees only the
    // calling thread's queue, so it has to run on the worker, after the box has closed.
    bool quitLeft = true;
    std::thread worker([&] {
        win::TimedMessageBox(nullptr, "t", "c", MB_OK, 200, IDOK);
        MSG msg;
        quitLeft = PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    });
    worker.join();
    EXPECT_FALSE(quitLeft);
}
