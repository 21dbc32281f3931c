#include "control/EngineCommands.h"

#include "core/Texts.h"

#include "res/resource.h"

std::string StopQuestionText(const std::string &productName) {
    return Text(IDS_ASK_STOP_ENGINE, {productName});
}

void RunStartCommand(EngineCommandHost &host, const std::string &productName, WatchdogFlags watchdog) {
    host.SetTip(Text(IDS_TIP_STARTING, {productName}));
    host.StartEngine();
    host.SetTip(Text(IDS_TIP_STARTED, {productName}));
    host.SetIcon(IDI_TRAY_RUNNING);
    watchdog.heldByStop = false;
    watchdog.armed = true;
}

void RunStopCommand(EngineCommandHost &host, const std::string &productName, WatchdogFlags watchdog) {
    if (!host.ConfirmStop(StopQuestionText(productName))) return;
    host.SetTip(Text(IDS_TIP_STOPPING, {productName}));
    const bool mayHaveStopped = host.StopEngine();
    host.SetTip(Text(IDS_TIP_STOPPED, {productName}));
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
