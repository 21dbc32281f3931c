// A critical section and a scoped holder of one.
#pragma once

#include <windows.h>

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

    void Enter() {
        // Before the wait: an order that can deadlock is reported even when
        // this time it did not.
        if (rank_ != kUnranked) NoteLockEntered(rank_, name_);
        EnterCriticalSection(&section_);
    }
    void Leave() {
        LeaveCriticalSection(&section_);
        if (rank_ != kUnranked) NoteLockLeft(rank_, name_);
    }

private:
    CRITICAL_SECTION section_;
    LockRank rank_ = kUnranked;
    const char *name_ = nullptr;
};

// Enters the lock when made and leaves it when destroyed.
class ScopedLock {
public:
    explicit ScopedLock(CriticalSectionLock *lock) : lock_(lock) { lock_->Enter(); }
    virtual ~ScopedLock() { lock_->Leave(); }
    ScopedLock(const ScopedLock &) = delete;
    ScopedLock &operator=(const ScopedLock &) = delete;

private:
    CriticalSectionLock *lock_;
};

}  // namespace win
