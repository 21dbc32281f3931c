#include "control/EngineLaunch.h"

std::string EngineCommandLine(const std::string &home) { return "\"" + home + "\\bin\\Brimvault.exe\""; }

std::string WebServerCommandLine(const std::string &home, const std::string &serverName,
                                 const std::string &verb) {
    return "\"" + home + "\\apache\\Apache.exe\"  -n " + QuoteArgument(serverName) + " -k " + verb;
}

LaunchVerdict JudgeEngineLaunch(unsigned launchResult, const std::string &productName,
                                const std::string &home) {
    LaunchVerdict verdict;
    switch (launchResult) {
        case 0:
            verdict.errorText = "System is out of memory. Try again after some time.";
            break;
        case 2:
            verdict.errorText = "File not found. Please check <Home>\\bin\\Brimvault.exe file exists.";
            break;
        case 3:
            verdict.errorText =
                productName + " home path not available. Please check the\n" + home + "\npath exists.";
            break;
        case 11:
            verdict.errorText =
                "Invalid application file. Please check the <Home>\\bin\\Brimvault.exe file is valid.";
            break;
        default:
            return verdict;
    }
    verdict.failed = true;
    return verdict;
}

std::string EngineStartFailureText(const std::string &productName, const std::string &errorText) {
    return "Error in starting " + productName + " from Tray. " + errorText;
}
