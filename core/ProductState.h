// The process-wide record of what start-up learned about the product.
// Texts are ANSI byte strings. Start-up writes the texts before any worker
// thread reads them; the flags cross threads and are atomic. Never destroyed
// while another thread runs: the program ends with ExitProcess
// (app/main.cpp), which ends the other threads first.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class CAlertChannel;

struct PopupColor {
    int red = 0;
    int green = 0;
    int blue = 0;
};

struct ProductState {
    std::string productName = "Brimvault";
    std::string appTitle;
    std::string platformName;
    std::string webServerServiceName = "Brimvault_WebServer";
    std::string consoleProtocol = "http";
    std::string consolePort;
    std::string httpsPort = "6061";
    std::string browserCommand;
    std::string helpUrl;
    PopupColor popupColor;
    bool serviceInstalled = true;
    std::atomic<bool> alertsEnabled{true};
    std::atomic<bool> watchdogArmed{false};
    // Set by a stop from the tray that may have worked; the watchdog clears
    // it once it has seen the engine gone, and only then, or two minutes
    // after the stop, may it re-arm by itself.
    std::atomic<bool> watchdogHeldByStop{false};
    std::atomic<std::uint32_t> watchdogHeldSince{0};  // tick count of that stop
    CAlertChannel *alertChannel = nullptr;            // owned; lives until the process ends
};

// The one record of the process. Static storage: it holds its initial values
// before the application object is made.
extern ProductState productState;
