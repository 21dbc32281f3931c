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

    // t: turn, d: dispatch, q: queue, l: log, o: the other log, u: unranked
    void Enter(char which) {
        if (which == 't')
            turn.Enter();
        else
            Section(which).Enter();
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

TEST_F(LockOrderTest, RisingRanksPassAndAnythingElseIsReportedAtOnce) {
    struct Case {
        const char *name;
        std::vector<char> order;  // taken in this order, left in reverse
        std::string report;       // empty: none
    };
    const Case cases[] = {
        {"the whole chain", {'t', 'd', 'q', 'l'}, ""},
        {"a step left out", {'t', 'q'}, ""},
        {"an unranked lock between hides no fall",
         {'q', 'u', 'd'},
         "took \"dispatch\" (rank 2) while holding \"queue\" (rank 3)"},
        {"unranked alone inside", {'l', 'u'}, ""},
        {"queue before dispatch", {'q', 'd'}, "took \"dispatch\" (rank 2) while holding \"queue\" (rank 3)"},
        {"the turn inside the dispatch",
         {'d', 't'},
         "took \"turn\" (rank 1) while holding \"dispatch\" (rank 2)"},
        {"two of one rank", {'l', 'o'}, "took \"otherLog\" (rank 4) while holding \"log\" (rank 4)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        Locks locks;
        for (char which : c.order) locks.Enter(which);
        for (auto it = c.order.rbegin(); it != c.order.rend(); ++it) locks.Leave(*it);
        if (c.report.empty()) {
            EXPECT_TRUE(reported.empty()) << reported.front();
        } else {
            EXPECT_EQ(reported, std::vector<std::string>{c.report});
        }
        EXPECT_EQ(lockorder::HeldCount(), 0);
    }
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
