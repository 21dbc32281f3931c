// A lock that is handed on in the order it was asked for. A critical section
// lets a thread that arrives just as the lock comes free take it before the
// threads that were already waiting; where the order of the waiters is the
// order of the data they carry, that would reorder the data.
//
// Thread rules: any thread; not re-entrant.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace win {

class FifoLock {
public:
    FifoLock() = default;
    FifoLock(const FifoLock &) = delete;
    FifoLock &operator=(const FifoLock &) = delete;

    void Enter() {
        std::unique_lock<std::mutex> hold(mutex_);
        const std::uint64_t ticket = nextTicket_++;
        turnChanged_.wait(hold, [&] { return nowServing_ == ticket; });
    }

    void Leave() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            ++nowServing_;
        }
        turnChanged_.notify_all();
    }

    // Enters the lock when made and leaves it when destroyed.
    class Hold {
    public:
        explicit Hold(FifoLock &lock) : lock_(lock) { lock_.Enter(); }
        ~Hold() { lock_.Leave(); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        FifoLock &lock_;
    };

private:
    std::mutex mutex_;
    std::condition_variable turnChanged_;
    std::uint64_t nextTicket_ = 0;
    std::uint64_t nowServing_ = 0;
};

}  // namespace win
