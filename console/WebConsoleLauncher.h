// The web console command: the order of the question, the engine start, the
// pause, the fresh reading of the settings and the browser, decided here
// against a host that does the work, so that it can be checked without a
// tray, an engine or a browser.
#pragma once

#include <string>

enum class StartAnswer { Yes, No, Cancel };

struct ConsoleSettings {
    std::string protocol;
    std::string consolePort;
    std::string httpsPort;
};

class WebConsoleHost {
public:
    virtual ~WebConsoleHost() = default;
    virtual bool IsEngineRunning() = 0;
    // The question with Yes, No and Cancel; a box that could not be shown
    // counts as Cancel.
    virtual StartAnswer AskToStartEngine(const std::string &question) = 0;
    // Reports its own failures.
    virtual void StartEngine() = 0;
    // Blocks the calling thread, the user-interface thread, for the time:
    // nothing can end the program meanwhile.
    virtual void Wait(unsigned milliseconds) = 0;
    // Reads the configuration again and returns the console's settings.
    virtual ConsoleSettings ReadConsoleSettings() = 0;
    // The machine's host name; empty when it cannot be had.
    virtual std::string HostName() = 0;
    virtual void OpenAddress(const std::string &address) = 0;
    // Tells the user why nothing was opened.
    virtual void TellNotOpened(const std::string &why) = 0;
};

// The engine gets this long to come up before the browser asks for the console.
constexpr unsigned kEngineStartPauseMs = 2000;

// Opens the console; when the engine does not run, asks first: Yes starts it
// and waits, No opens the console anyway, Cancel does nothing. A protocol
// other than http or https opens nothing, and the user is told why before
// any question; the settings are read again after one.
void RunWebConsoleLauncher(WebConsoleHost &host, const std::string &productName);
