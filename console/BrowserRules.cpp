/*
 * Decides what may be opened and builds the text that opens it, without opening anything itself. A
 * target must pass the web address test unless the caller marks it as the installation's own file;
 * one that fails gets a refusal worded from what stands before its first colon. One that passes
 * becomes a command line when a browser is known, and otherwise text for the shell. The console's
 * launcher builds its address here and has its protocol checked before asking for it to be opened.
 */
#include "console/BrowserRules.h"

#include "core/Texts.h"
#include "res/resource.h"

#include <cstring>

#include "win/CommandLine.h"

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The prefix must be given in lower case, since only the text's characters are lowered.
bool StartsWithIgnoringCase(const std::string &text, const char *prefix) {
    const size_t length = std::strlen(prefix);
    if (text.size() < length) return false;
    for (size_t i = 0; i < length; ++i)
        if (AsciiLower(text[i]) != prefix[i]) return false;
    return true;
}

// The characters an address may hold as they are: letters, digits, the
// unreserved marks, the delimiters and the escape sign itself.
bool StandsInAddress(unsigned char c) {
    if (c >= 0x80) return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminating zero of its list, so a zero byte is ruled out first and
    // gets escaped. The percent sign is in the list, so a "%20" already in an address is not
    // escaped a second time.
    return c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string EngineNotRunningQuestion(const std::string &productName) {
    return Text(IDS_ASK_START_ENGINE, {productName});
}

std::string WebConsoleAddress(const std::string &protocol, const std::string &hostName,
                              const std::string &consolePort, const std::string &httpsPort) {
    std::string host = hostName;
    for (char &c : host) c = AsciiLower(c);
    std::string lower = protocol;
    for (char &c : lower) c = AsciiLower(c);
    // The same rule as the protocol's check: "https" in any letter case.
    return protocol + "://" + host + ":" + (lower == "https" ? httpsPort : consolePort);
}

std::string LocalHelpIndex(const std::string &home) { return home + "\\htmlgui\\help\\index.html"; }

bool IsWebAddress(const std::string &address) {
    return StartsWithIgnoringCase(address, "http://") || StartsWithIgnoringCase(address, "https://");
}

std::string EscapeForShell(const std::string &address) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (StandsInAddress(byte)) {
            escaped += c;
        } else {
            // The high half comes first: a blank, 0x20, becomes "%20" and a double quote, 0x22,
            // becomes "%22".
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0F];
        }
    }
    return escaped;
}

bool IsSchemeName(const std::string &text) {
    if (text.empty() || !IsAsciiLetter(text[0])) return false;
    for (char c : text) {
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

namespace {

bool IsWebProtocol(const std::string &protocol) {
    std::string lower = protocol;
    for (char &c : lower) c = AsciiLower(c);
    return lower == "http" || lower == "https";
}

// Why a target that is neither a web address nor our own file is not opened.
// Its protocol is what stands before its first colon.
std::string RefusalOf(const std::string &target) {
    const size_t colon = target.find(':');
    const std::string refusal =
        ProtocolRefusal(target, colon == std::string::npos ? std::string() : target.substr(0, colon));
    // No refusal from the protocol means it is http or https, but the target lacks the two slashes
    // after the colon, as in "http:host".
    if (!refusal.empty()) return refusal;
    return Text(IDS_NOT_OPENED_INCOMPLETE, {target});
}

}  // namespace

std::string ProtocolRefusal(const std::string &address, const std::string &protocol) {
    if (IsWebProtocol(protocol)) return std::string();
    if (protocol.empty()) return Text(IDS_NOT_OPENED_NO_PROTOCOL, {address});
    // A text such as "--a=b" fails on its first character, so the user is told it is no protocol
    // rather than an unsupported one.
    if (!IsSchemeName(protocol)) return Text(IDS_NOT_OPENED_NOT_PROTOCOL, {address, protocol});
    return Text(IDS_NOT_OPENED_OTHER_PROTOCOL, {address, protocol});
}

BrowserLaunch PlanBrowserLaunch(const std::string &browserCommand, const std::string &target, bool ownFile) {
    BrowserLaunch launch;
    if (!ownFile && !IsWebAddress(target)) {
        // The route stays Nothing and the text empty, as BrowserLaunch sets them by default.
        launch.refusal = RefusalOf(target);
    } else if (!browserCommand.empty()) {
        launch.route = BrowserRoute::CommandLine;
        launch.text = "\"" + browserCommand + "\" " + QuoteArgument(target, Quoting::Always);
    } else if (ownFile) {
        launch.route = BrowserRoute::Shell;
        // A file path must stay unescaped: each backslash would become "%5C" and the path would no
        // longer name the file.
        launch.text = target;
    } else {
        launch.route = BrowserRoute::Shell;
        launch.text = EscapeForShell(target);
    }
    return launch;
}
