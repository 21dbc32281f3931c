#include "console/WebConsoleLauncher.h"

#include "console/BrowserRules.h"

namespace {

// The console's address from settings just read; false, having told the user
// why, when its protocol opens nothing.
bool CheckedAddress(WebConsoleHost &host, const std::string &hostName, std::string &address) {
    const ConsoleSettings settings = host.ReadConsoleSettings();
    address = WebConsoleAddress(settings.protocol, hostName, settings.consolePort, settings.httpsPort);
    // "https://elsewhere/#" would make a web address of another site, and a
    // value that names no protocol may make a switch of the browser's own.
    const std::string refusal = ProtocolRefusal(address, settings.protocol);
    if (refusal.empty()) return true;
    host.TellNotOpened(refusal);
    return false;
}

}  // namespace

void RunWebConsoleLauncher(WebConsoleHost &host, const std::string &productName) {
    const std::string hostName = host.HostName();
    // A console that cannot be opened must not first ask to start the engine
    // and hold the thread for the pause.
    std::string address;
    if (!CheckedAddress(host, hostName, address)) return;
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
        // The settings may have changed while the question waited: read
        // them again, as on every use.
        if (!CheckedAddress(host, hostName, address)) return;
    }
    host.OpenAddress(address);
}
