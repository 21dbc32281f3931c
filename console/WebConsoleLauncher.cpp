#include "console/WebConsoleLauncher.h"

#include "console/BrowserRules.h"

void RunWebConsoleLauncher(WebConsoleHost &host, const std::string &productName) {
    if (!host.IsEngineRunning()) {
        switch (host.AskToStartEngine(EngineNotRunningQuestion(productName))) {
            case StartAnswer::Yes:
                host.StartEngine();
                host.Wait(kEngineStartPauseMs);
                break;
            case StartAnswer::No:
                break;
            case StartAnswer::Cancel:
                return;
        }
    }
    // The settings may have changed since start-up: read them on every use.
    const ConsoleSettings settings = host.ReadConsoleSettings();
    const std::string address =
        WebConsoleAddress(settings.protocol, host.HostName(), settings.consolePort, settings.httpsPort);
    // "https://elsewhere/#" would make a web address of another site, and a
    // value that names no protocol may make a switch of the browser's own.
    const std::string refusal = ProtocolRefusal(address, settings.protocol);
    if (refusal.empty()) {
        host.OpenAddress(address);
    } else {
        host.TellNotOpened(refusal);
    }
}
