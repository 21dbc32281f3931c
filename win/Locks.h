// A critical section and a scoped holder of one.
#pragma once

#include <windows.h>

class CriticalSectionLock {
public:
    CriticalSectionLock() { InitializeCriticalSection(&section_); }
    virtual ~CriticalSectionLock() { DeleteCriticalSection(&section_); }
    CriticalSectionLock(const CriticalSectionLock &) = delete;
    CriticalSectionLock &operator=(const CriticalSectionLock &) = delete;

    void Enter() { EnterCriticalSection(&section_); }
    void Leave() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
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
