// A critical section and a scoped holder of one.
#pragma once

#include <windows.h>

#include <atomic>

#include "win/LockOrder.h"

namespace win {

class CriticalSectionLock {
public:
    CriticalSectionLock() { InitializeCriticalSection(&section_); }
    // A ranked lock: see win/LockOrder.h. The name is a literal.
    CriticalSectionLock(LockRank rank, const char *name) : rank_(rank), name_(name) {
        InitializeCriticalSection(&section_);
    }
    virtual ~CriticalSectionLock() { DeleteCriticalSection(&section_); }
    CriticalSectionLock(const CriticalSectionLock &) = delete;
    CriticalSectionLock &operator=(const CriticalSectionLock &) = delete;

    // A critical section may be entered again by the thread that holds it
    // (a message sent to one of its windows while it holds the lock): only
    // the outermost Enter and Leave are reported, since a re-entry can wait
    // for nobody. The place defaults to the caller's, for the check's report.
    void Enter(const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
        const DWORD self = GetCurrentThreadId();
        if (owner_.load() == self) {
            EnterCriticalSection(&section_);
            ++depth_;
            return;
        }
        // Before the wait: an order that can deadlock is reported even when
        // this time it did not.
        if (rank_ != kUnranked) NoteLockEntered(rank_, name_, file, line);
        EnterCriticalSection(&section_);
        owner_.store(self);
        depth_ = 1;
    }
    void Leave() {
        if (--depth_ > 0) {
            LeaveCriticalSection(&section_);
            return;
        }
        owner_.store(0);
        LeaveCriticalSection(&section_);
        if (rank_ != kUnranked) NoteLockLeft(rank_, name_);
    }
    // Said where the calling thread must hold the lock; the test builds
    // report the place when it does not. Costs a comparison in the program.
    void AssertHeld(const char *file = __builtin_FILE(), int line = __builtin_LINE()) const {
        NoteLockMustBeHeld(rank_, name_, owner_.load() == GetCurrentThreadId(), file, line);
    }

private:
    CRITICAL_SECTION section_;
    std::atomic<DWORD> owner_{0};  // the thread that holds it, 0 for none
    int depth_ = 0;                // its entries; the owner's alone
    LockRank rank_ = kUnranked;
    const char *name_ = nullptr;
};

// Enters the lock when made and leaves it when destroyed; the place taken is
// the maker's.
class ScopedLock {
public:
    explicit ScopedLock(CriticalSectionLock *lock, const char *file = __builtin_FILE(),
                        int line = __builtin_LINE())
        : lock_(lock) {
        lock_->Enter(file, line);
    }
    virtual ~ScopedLock() { lock_->Leave(); }
    ScopedLock(const ScopedLock &) = delete;
    ScopedLock &operator=(const ScopedLock &) = delete;

private:
    CriticalSectionLock *lock_;
};

}  // namespace win
