/*
 * Builds the command lines that start the engine and drive the web server, and turns a launch
 * result into a verdict with the user's text. Nothing is launched here: callers run the lines and
 * pass the result back in.
 */
#include "control/EngineLaunch.h"

#include "core/Texts.h"
#include "res/resource.h"

std::string EngineCommandLine(const std::string &home) { return "\"" + home + "\\bin\\Brimvault.exe\""; }

std::string WebServerCommandLine(const std::string &home, const std::string &serverName,
                                 const std::string &verb) {
    // Only the server name goes through QuoteArgument; home is quoted as part of the path, and the
    // verb is appended bare.
    return "\"" + home + "\\apache\\Apache.exe\"  -n " + QuoteArgument(serverName) + " -k " + verb;
}

LaunchVerdict JudgeEngineLaunch(unsigned launchResult, const std::string &productName,
                                const std::string &home) {
    LaunchVerdict verdict;
    switch (launchResult) {
        case 0:
            verdict.errorText = Text(IDS_LAUNCH_OUT_OF_MEMORY);
            break;
        case 2:
            verdict.errorText = Text(IDS_LAUNCH_FILE_NOT_FOUND);
            break;
        case 3:
            verdict.errorText = Text(IDS_LAUNCH_HOME_MISSING, {productName, home});
            break;
        case 11:
            verdict.errorText = Text(IDS_LAUNCH_INVALID_FILE);
            break;
        // A result of 33 and a failure such as 5 both leave here, unfailed and without text.
        default:
            return verdict;
    }
    verdict.failed = true;
    return verdict;
}

std::string EngineStartFailureText(const std::string &productName, const std::string &errorText) {
    return Text(IDS_ENGINE_START_FAILED, {productName, errorText});
}
