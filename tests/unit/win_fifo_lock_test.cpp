// The lock that is handed on in the order its places were taken.
#include <gtest/gtest.h>

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win/FifoLock.h"

namespace {

TEST(FifoLockTest, PlacesAreServedInTheOrderTheyWereTaken) {
    struct Case {
        const char *what;
        bool cancelFirst;
        std::vector<std::string> order;
    } cases[] = {
        {"the later place waits for the earlier one", false, {"first", "second"}},
        {"a place given up is skipped", true, {"second"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        win::FifoLock lock;
        std::mutex orderMutex;
        std::vector<std::string> order;
        auto enterAs = [&](win::FifoLock::Ticket ticket, const char *name) {
            lock.Enter(ticket);
            {
                std::lock_guard<std::mutex> hold(orderMutex);
                order.push_back(name);
            }
            lock.Leave();
        };
        const win::FifoLock::Ticket first = lock.Reserve();
        const win::FifoLock::Ticket second = lock.Reserve();
        // The second place comes first, yet must wait for the first.
        std::thread later([&] { enterAs(second, "second"); });
        Sleep(200);
        if (c.cancelFirst) {
            lock.Cancel(first);
        } else {
            enterAs(first, "first");
        }
        later.join();
        EXPECT_EQ(order, c.order);
        // Served to the end: a fresh place is entered at once.
        lock.Enter();
        lock.Leave();
    }
}

}  // namespace
