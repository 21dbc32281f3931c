// The ranks of the program's locks (win/LockOrder.h), 1 to 31: a thread
// takes them in rising rank only. The chain of an alert comes first, in the order a
// delivery takes them; the others are taken with nothing above them held.
// THREADS.md tells what each guards and what may be done while it is held;
// its table names each lock as the comment here does first, and a test
// holds the two alike.
#pragma once

namespace lockrank {

// An alert's way in: the connection's turn among the deliveries, then the
// dispatch, which holds the queue while it runs, then the recorder's log
// and its history.
constexpr int kDeliveryTurn = 1;    // PipeChain::deliveryTurns
constexpr int kDispatch = 2;        // CPipeListener::dispatchLock
constexpr int kAlertQueue = 3;      // CAlertChannel::alertQueueLock
constexpr int kMessageLog = 4;      // MessageRecorder::logLock_
constexpr int kMessageHistory = 5;  // MessageRecorder::historyLock_

// Taken last: nothing is taken while one of these is held.
constexpr int kEngine = 6;          // EngineLock(), the engine's start and stop
constexpr int kPopupHandOver = 7;   // CMsgWnd::handOverLock_
constexpr int kConnectionList = 8;  // CPipeListener::listLock
constexpr int kNotices = 9;         // CAlertChannel::noticeLock_

// The ranks that a thread holds across a box, a COM call or a wait: the
// user-interface thread never takes one, or it would stand still for as
// long (the test builds check it).
constexpr unsigned kHeldAcrossWaits = (1u << kDeliveryTurn) | (1u << kDispatch) | (1u << kAlertQueue);

}  // namespace lockrank
