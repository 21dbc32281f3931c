// A lock that is handed on in the order of the places taken in its line. A
// place can be taken before the lock is wanted (Reserve) and entered later,
// or given up (Cancel). A critical section instead lets a thread that arrives
// just as the lock comes free go before the threads already waiting; where
// the waiters carry data whose order matters, that reorders the data.
//
// Thread rules: any thread; not re-entrant.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

#include "win/LockOrder.h"

namespace win {

class FifoLock {
public:
    using Ticket = std::uint64_t;

    FifoLock() = default;
    // A ranked lock: see win/LockOrder.h. The name is a literal.
    FifoLock(LockRank rank, const char *name) : rank_(rank), name_(name) {}
    FifoLock(const FifoLock &) = delete;
    FifoLock &operator=(const FifoLock &) = delete;

    // Takes the next place in the line.
    Ticket Reserve() {
        std::lock_guard<std::mutex> hold(mutex_);
        return nextTicket_++;
    }

    // Waits until every earlier place has left or was given up. The place
    // in the source defaults to the caller's, for the lock-order check.
    void Enter(Ticket ticket, const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
        if (rank_ != kUnranked) NoteLockEntered(rank_, name_, file, line);
        std::unique_lock<std::mutex> hold(mutex_);
        turnChanged_.wait(hold, [&] { return nowServing_ == ticket; });
    }
    void Enter(const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
        Enter(Reserve(), file, line);
    }

    void Leave() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            Advance();
        }
        turnChanged_.notify_all();
        if (rank_ != kUnranked) NoteLockLeft(rank_, name_);
    }

    // Gives up a place that was reserved and will never be entered.
    void Cancel(Ticket ticket) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (ticket != nowServing_) {
                cancelled_.insert(ticket);
                return;
            }
            Advance();
        }
        turnChanged_.notify_all();
    }

private:
    // mutex_ held.
    void Advance() {
        ++nowServing_;
        while (cancelled_.erase(nowServing_) != 0) ++nowServing_;
    }

    std::mutex mutex_;
    std::condition_variable turnChanged_;
    Ticket nextTicket_ = 0;
    Ticket nowServing_ = 0;
    std::set<Ticket> cancelled_;
    LockRank rank_ = kUnranked;
    const char *name_ = nullptr;
};

}  // namespace win
