// The ranks of the program's locks (win/LockOrder.h): a thread takes them in
// rising rank only. The chain of an alert comes first, in the order a
// delivery takes them; the others are taken with nothing above them held.
// THREADS.md tells what each guards and what may be done while it is held.
#pragma once

namespace lockrank {

// An alert's way in: the connection's turn among the deliveries, then the
// dispatch, which holds the queue while it runs, then the recorder's log
// and its history.
constexpr int kDeliveryTurn = 10;    // PipeChain::deliveryTurns
constexpr int kDispatch = 20;        // CPipeListener::dispatchLock
constexpr int kAlertQueue = 30;      // CAlertChannel::alertQueueLock
constexpr int kMessageLog = 40;      // MessageRecorder::logLock_
constexpr int kMessageHistory = 50;  // MessageRecorder::historyLock_

// Taken last: nothing is taken while one of these is held.
constexpr int kEngine = 60;           // the engine's start and stop (EngineLock)
constexpr int kTrayIcon = 70;         // CSystemTray::trayLock_
constexpr int kLastAlert = 80;        // CSystemTray::alertLock_
constexpr int kPopupHandOver = 90;    // CMsgWnd::handOverLock_
constexpr int kConnectionList = 100;  // CPipeListener::listLock

}  // namespace lockrank
