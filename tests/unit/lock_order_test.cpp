// The test builds' check of the lock order: a ranked lock taken while a lock
// of the same or a higher rank is held is reported at once, whichever kind of
// lock it is; each thread is judged on its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "core/LockRanks.h"
#include "tests/lockorder/LockOrderCheck.h"
#include "tray/SystemTray.h"
#include "win/FifoLock.h"
#include "win/Locks.h"

namespace {

std::vector<std::string> reported;

void Record(const std::string &what) { reported.push_back(what); }

class LockOrderTest : public testing::Test {
protected:
    void SetUp() override {
        reported.clear();
        previous_ = lockorder::SetFailureHandler(Record);
    }
    void TearDown() override {
        lockorder::SetFailureHandler(previous_);
        EXPECT_EQ(lockorder::HeldCount(), 0) << "a lock was left recorded as held";
    }

private:
    lockorder::FailureHandler previous_ = nullptr;
};

struct Locks {
    win::FifoLock turn{lockrank::kDeliveryTurn, "turn"};
    win::CriticalSectionLock dispatch{lockrank::kDispatch, "dispatch"};
    win::CriticalSectionLock queue{lockrank::kAlertQueue, "queue"};
    win::CriticalSectionLock log{lockrank::kMessageLog, "log"};
    win::CriticalSectionLock otherLog{lockrank::kMessageLog, "otherLog"};
    win::CriticalSectionLock unranked;

    // t: turn, d: dispatch, q: queue, l: log, o: the other log, u: unranked.
    // Taken at the caller's place.
    void Enter(char which, const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
        if (which == 't')
            turn.Enter(file, line);
        else
            Section(which).Enter(file, line);
    }
    void Leave(char which) {
        if (which == 't')
            turn.Leave();
        else
            Section(which).Leave();
    }
    win::CriticalSectionLock &Section(char which) {
        switch (which) {
            case 'd':
                return dispatch;
            case 'q':
                return queue;
            case 'l':
                return log;
            case 'o':
                return otherLog;
            default:
                return unranked;
        }
    }
};

// Both takings of a report, at the places where they were made.
std::string Report(const std::string &took, int tookLine, const std::string &holding, int heldLine) {
    return "took " + took + " at lock_order_test.cpp:" + std::to_string(tookLine) + " while holding " +
           holding + ", taken at lock_order_test.cpp:" + std::to_string(heldLine);
}

TEST_F(LockOrderTest, RisingRanksPassAndAnythingElseIsReportedAtOnce) {
    struct Case {
        const char *name;
        std::vector<char> order;  // taken in this order, left in reverse
        std::string took;         // empty: no report
        std::string holding;
    };
    const Case cases[] = {
        {"the whole chain", {'t', 'd', 'q', 'l'}, "", ""},
        {"a step left out", {'t', 'q'}, "", ""},
        {"an unranked lock between hides no fall",
         {'q', 'u', 'd'},
         "\"dispatch\" (rank 2)",
         "\"queue\" (rank 3)"},
        {"unranked alone inside", {'l', 'u'}, "", ""},
        {"queue before dispatch", {'q', 'd'}, "\"dispatch\" (rank 2)", "\"queue\" (rank 3)"},
        {"the turn inside the dispatch", {'d', 't'}, "\"turn\" (rank 1)", "\"dispatch\" (rank 2)"},
        {"two of one rank", {'l', 'o'}, "\"otherLog\" (rank 4)", "\"log\" (rank 4)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        Locks locks;
        const int takenAt = __LINE__ + 1;
        for (char which : c.order) locks.Enter(which);
        for (auto it = c.order.rbegin(); it != c.order.rend(); ++it) locks.Leave(*it);
        if (c.took.empty()) {
            EXPECT_TRUE(reported.empty()) << reported.front();
        } else {
            EXPECT_EQ(reported, std::vector<std::string>{Report(c.took, takenAt, c.holding, takenAt)});
        }
        EXPECT_EQ(lockorder::HeldCount(), 0);
    }
}

// The report names the two places, each where its holder was made.
TEST_F(LockOrderTest, AReportNamesThePlacesOfBothTakings) {
    Locks locks;
    const int queueLine = __LINE__ + 1;
    win::ScopedLock queue(&locks.queue);
    const int dispatchLine = __LINE__ + 1;
    win::ScopedLock dispatch(&locks.dispatch);
    EXPECT_EQ(reported, std::vector<std::string>{
                            Report("\"dispatch\" (rank 2)", dispatchLine, "\"queue\" (rank 3)", queueLine)});
}

// Another thread's locks are not this thread's: each keeps its own names and
// places, and a report names the reporting thread's.
TEST_F(LockOrderTest, EachThreadKeepsTheNamesOfItsOwnLocks) {
    Locks locks;
    win::CriticalSectionLock otherQueue{lockrank::kAlertQueue, "otherQueue"};
    const int queueLine = __LINE__ + 1;
    win::ScopedLock queue(&locks.queue);
    std::thread other([&] {
        win::ScopedLock held(&otherQueue);
        win::ScopedLock log(&locks.log);
    });
    other.join();
    const int dispatchLine = __LINE__ + 1;
    { win::ScopedLock dispatch(&locks.dispatch); }
    EXPECT_EQ(reported, std::vector<std::string>{
                            Report("\"dispatch\" (rank 2)", dispatchLine, "\"queue\" (rank 3)", queueLine)});
}

// A place that says it holds a lock is reported when it does not; a
// re-entry and an unranked lock are held all the same.
TEST_F(LockOrderTest, APlaceThatMustHoldALockIsReportedWhenItDoesNot) {
    Locks locks;
    {
        win::ScopedLock queue(&locks.queue);
        locks.queue.AssertHeld();
        win::ScopedLock again(&locks.queue);
        locks.queue.AssertHeld();
        win::ScopedLock unranked(&locks.unranked);
        locks.unranked.AssertHeld();
    }
    EXPECT_TRUE(reported.empty()) << reported.front();
    std::thread other([&] {
        win::ScopedLock queue(&locks.queue);
        std::thread outside([&] { locks.queue.AssertHeld(); });
        outside.join();
    });
    other.join();
    const int line = __LINE__ + 1;
    locks.queue.AssertHeld();
    const std::string where = " at lock_order_test.cpp:";
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].substr(0, reported[0].find(where)), "the thread must hold \"queue\" (rank 3)")
        << "another thread's hold is not this one's";
    EXPECT_EQ(reported[1],
              "the thread must hold \"queue\" (rank 3)" + where + std::to_string(line) + ", and does not");
}

TEST_F(LockOrderTest, ALockLeftAllowsALowerOneAgain) {
    Locks locks;
    { win::ScopedLock queue(&locks.queue); }
    win::ScopedLock dispatch(&locks.dispatch);
    win::ScopedLock queue(&locks.queue);
    EXPECT_TRUE(reported.empty());
}

// The user-interface thread never takes a lock that a delivery holds across
// the mail program's question; other threads may, and it may take the rest.
TEST_F(LockOrderTest, TheUserInterfaceThreadTakesNoLockHeldAcrossAWait) {
    Locks locks;
    win::NoteUserInterfaceThread(lockrank::kHeldAcrossWaits);
    std::thread other([&] {
        win::ScopedLock dispatch(&locks.dispatch);
        win::ScopedLock queue(&locks.queue);
    });
    other.join();
    { win::ScopedLock log(&locks.log); }
    EXPECT_TRUE(reported.empty()) << reported.front();
    { win::ScopedLock queue(&locks.queue); }
    win::NoteUserInterfaceThread(0);
    EXPECT_EQ(reported, std::vector<std::string>{"the user-interface thread took \"queue\" (rank 3), which a "
                                                 "thread holds across a box, a COM call or a wait"});
}

// The icon's members run on the user-interface thread only: another thread
// that calls one is reported, the user-interface thread is not.
TEST_F(LockOrderTest, UserInterfaceThreadOnlyMembersReportOtherThreads) {
    CSystemTray tray;
    win::NoteUserInterfaceThread(lockrank::kHeldAcrossWaits);
    tray.ChangeTip("Brimvault is Running.");
    tray.RememberAlert("ERROR:Disk full");
    EXPECT_TRUE(reported.empty()) << reported.front();
    std::thread other([&] {
        tray.ChangeTip("Brimvault is not Running.");
        tray.ChangeIcon(0);
        tray.RememberAlert("INFO:later");
    });
    other.join();
    win::NoteUserInterfaceThread(0);
    const std::string tail = " runs on the user-interface thread only, and another thread called it";
    EXPECT_EQ(reported,
              (std::vector<std::string>{"CSystemTray::ChangeTip" + tail, "CSystemTray::ChangeIcon" + tail,
                                        "CSystemTray::RememberAlert" + tail}));
    // Once forgotten, no thread is the user-interface thread.
    reported.clear();
    std::thread after([&] { tray.ChangeTip("x"); });
    after.join();
    EXPECT_TRUE(reported.empty()) << reported.front();
}

// A message sent to a window while its thread holds a lock can enter the
// lock again: one hold, not an order broken, and the inner leave does not
// end the outer hold.
TEST_F(LockOrderTest, AReenteredLockIsOneHold) {
    Locks locks;
    locks.queue.Enter();
    locks.queue.Enter();
    EXPECT_TRUE(reported.empty()) << reported.front();
    locks.queue.Leave();
    EXPECT_EQ(lockorder::HeldCount(), 1);
    { win::ScopedLock dispatch(&locks.dispatch); }
    EXPECT_EQ(reported.size(), 1u) << "the outer hold ended with the inner one";
    locks.queue.Leave();
    EXPECT_EQ(lockorder::HeldCount(), 0);
}

TEST_F(LockOrderTest, EachThreadIsJudgedOnItsOwn) {
    Locks locks;
    win::ScopedLock queue(&locks.queue);
    // Another thread holds nothing: the dispatch is its first lock.
    std::thread other([&] {
        locks.dispatch.Enter();
        locks.dispatch.Leave();
    });
    other.join();
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(lockorder::HeldCount(), 1);
}

}  // namespace
