#include "control/EngineCommands.h"

#include "res/resource.h"

std::string StopQuestionText(const std::string &productName) {
    return "Are you sure you want to stop " + productName +
           " application?\nThis will Stop all your backup operations.\nDo you want to STOP " + productName +
           " anyway?";
}

void RunStartCommand(EngineCommandHost &host, const std::string &productName, WatchdogFlags watchdog) {
    host.SetTip("Starting " + productName + " ...");
    host.StartEngine();
    host.SetTip(productName + " started.");
    host.SetIcon(IDI_TRAY_RUNNING);
    watchdog.heldByStop = false;
    watchdog.armed = true;
}

void RunStopCommand(EngineCommandHost &host, const std::string &productName, WatchdogFlags watchdog) {
    if (!host.ConfirmStop(StopQuestionText(productName))) return;
    host.SetTip("Stopping " + productName + " ...");
    const bool mayHaveStopped = host.StopEngine();
    host.SetTip(productName + " stopped.");
    host.SetIcon(IDI_TRAY_STOPPED);
    // Held first, so the watchdog never sees it disarmed and not held; the
    // time first, so a hold it sees is never measured from an older stop.
    if (mayHaveStopped) {
        watchdog.heldSince = host.Now();
        watchdog.heldByStop = true;
    } else {
        watchdog.heldByStop = false;
    }
    watchdog.armed = false;
}
