// The one hand-over to the user-interface thread: tasks from other threads
// run on the hidden frame's thread in the order they were handed over, and
// none runs, or stays allocated, once the frame is gone.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <thread>
#include <vector>

#include "tests/unit/TestWindows.h"
#include "win/UiThread.h"

namespace {

using testwin::PumpUntil;

struct Ran {
    std::vector<int> order;
    std::vector<DWORD> threads;
};

// Counts the copies of a task's capture that still live.
struct Counted {
    explicit Counted(int *alive) : alive_(alive) { ++*alive_; }
    Counted(const Counted &other) : alive_(other.alive_) { ++*alive_; }
    ~Counted() { --*alive_; }
    int *alive_;
};

class UiThreadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr)); }
    testwin::TestApp app;
    testwin::RecordingFrame frame;
};

}  // namespace

TEST_F(UiThreadTest, TasksFromAnotherThreadRunOnTheFramesThreadInOrder) {
    Ran ran;
    bool otherOnUi = true;
    std::thread other([&] {
        otherOnUi = win::OnUserInterfaceThread();
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(win::PostToUserInterfaceThread([&ran, i] {
                ran.order.push_back(i);
                ran.threads.push_back(GetCurrentThreadId());
            }));
        }
        // The plain form, with nothing allocated.
        ASSERT_TRUE(win::PostToUserInterfaceThread(
            [](void *context) {
                static_cast<Ran *>(context)->order.push_back(3);
                static_cast<Ran *>(context)->threads.push_back(GetCurrentThreadId());
            },
            &ran));
        // Off the thread, run means handed over too.
        ASSERT_TRUE(win::RunOnUserInterfaceThread([&ran] {
            ran.order.push_back(4);
            ran.threads.push_back(GetCurrentThreadId());
        }));
    });
    other.join();
    EXPECT_FALSE(otherOnUi);
    EXPECT_TRUE(win::OnUserInterfaceThread());
    EXPECT_TRUE(ran.order.empty()) << "nothing runs before the frame's thread takes its messages";
    ASSERT_TRUE(PumpUntil([&] { return ran.order.size() == 5; }, 3000));
    EXPECT_EQ(ran.order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ran.threads, std::vector<DWORD>(5, GetCurrentThreadId()));
}

TEST_F(UiThreadTest, OnTheThreadRunRunsAtOnce) {
    int ran = 0;
    EXPECT_TRUE(win::RunOnUserInterfaceThread([&ran] { ++ran; }));
    EXPECT_EQ(ran, 1);
}

TEST_F(UiThreadTest, TasksOnTheirWayWhenTheFrameGoesAreDroppedAndFreed) {
    int alive = 0;
    int ran = 0;
    {
        Counted capture(&alive);
        std::thread other([&] { ASSERT_TRUE(win::PostToUserInterfaceThread([capture, &ran] { ++ran; })); });
        other.join();
    }
    EXPECT_EQ(alive, 1) << "the task waits on the heap";
    frame.Destroy();
    EXPECT_EQ(alive, 0) << "dropped with the frame";
    EXPECT_FALSE(win::OnUserInterfaceThread());
    EXPECT_FALSE(win::PostToUserInterfaceThread([&ran] { ++ran; })) << "no frame: nothing to hand over to";
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(ran, 0);
}
