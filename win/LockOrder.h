// The order in which a thread may take the program's locks. Each ranked
// lock has a rank, and a thread takes ranked locks in rising rank only: a
// lock of rank r is taken only while every ranked lock the thread holds is
// of a lower rank. Taking them in one order everywhere is what keeps two
// threads from each waiting for the other's lock. Rank 0 is unranked and not
// checked. Ranks run from 1 to 31.
//
// The locks report here as they are entered and left. The program links the
// empty reports of LockOrder.cpp; the test builds link a check in their place
// (tests/lockorder/), which records the ranked locks of each thread and ends
// the process at once when one is taken out of order, or when a place that
// must hold a lock does not.
//
// Thread rules: any thread.
#pragma once

namespace win {

using LockRank = int;
constexpr LockRank kUnranked = 0;

// `file` and `line` tell where the lock was taken (the caller's
// __builtin_FILE() and __builtin_LINE()): a report names both takings.
void NoteLockEntered(LockRank rank, const char *name, const char *file, int line);
void NoteLockLeft(LockRank rank, const char *name);
// A place that must hold the lock says so (CriticalSectionLock::AssertHeld):
// `held` tells whether the calling thread holds it, and the check reports
// the place when it does not.
void NoteLockMustBeHeld(LockRank rank, const char *name, bool held, const char *file, int line);

// Names the calling thread as the user-interface thread, and the ranks (one
// bit each) that some thread holds across a box, a COM call or a wait. That
// thread must never take one: it would stand still as long, with the icon
// and every window of the program. The check reports such a taking too;
// 0 forgets the rule and the thread.
void NoteUserInterfaceThread(unsigned ranksHeldAcrossWaits);

// Called first by each method that THREADS.md marks "user-interface thread
// only"; `method` is a literal. The check reports a call from any other
// thread once the user-interface thread was named.
void CheckUserInterfaceThread(const char *method);

}  // namespace win
