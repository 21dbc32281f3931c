// The web console file's line form: the reading of a file's bytes into lines
// and settings, and the rewrite of the alert switch, which must keep every
// other line in order and end with exactly one IPCAlerts line that reads back
// as written.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "Check.h"
#include "config/LineForm.h"

namespace {

// The key as the line form defines it, written out again apart from the code
// under test: the text before the first "=", or the whole line.
std::string KeyOf(const std::string &line) { return line.substr(0, line.find('=')); }

std::string ValueOf(const std::string &line) {
    const size_t equals = line.find('=');
    return equals == std::string::npos ? line : line.substr(equals + 1);
}

// atoi's reading with its overflow made definite: strtol clamped to int.
int StrtolDecimal(const std::string &text) {
    const std::string c = text.substr(0, text.find('\0'));
    errno = 0;
    const long value = std::strtol(c.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bytes = fuzz::Bytes(data, size);
    const std::vector<std::string> lines = SplitTextModeLines(bytes);
    for (const std::string &line : lines) {
        FUZZ_CHECK(line.find('\n') == std::string::npos);
        FUZZ_CHECK(line.find('\x1a') == std::string::npos);
    }

    // The file is read in chunks: any cut of the bytes gives the same lines.
    const size_t chunk = 1 + (size == 0 ? 0 : data[0] % 31);
    TextModeLineSplitter splitter;
    std::vector<std::string> chunked;
    for (size_t at = 0; at < bytes.size() && !splitter.Ended(); at += chunk)
        splitter.Feed(bytes.substr(at, chunk), chunked);
    splitter.Finish(chunked);
    FUZZ_CHECK(chunked == lines);

    // The readers: a key's last line wins; the switch is off when any
    // IPCAlerts line reads as 0.
    ConsoleSettings settings{"<port>", "<protocol>", "<https>"};
    ConsoleSettings expected = settings;
    bool alertsOn = true;
    for (const std::string &line : lines) {
        ApplyConsoleSettingLine(line, settings);
        const std::string key = KeyOf(line);
        if (key == "webconsoleport") expected.consolePort = ValueOf(line);
        if (key == "browserprotocol") expected.consoleProtocol = ValueOf(line);
        if (key == "HTTPSPort") expected.httpsPort = ValueOf(line);
        FUZZ_CHECK(ReadDecimal(ValueOf(line)) == StrtolDecimal(ValueOf(line)));
        if (key == "IPCAlerts" && StrtolDecimal(ValueOf(line)) == 0) alertsOn = false;
    }
    FUZZ_CHECK(settings.consolePort == expected.consolePort);
    FUZZ_CHECK(settings.consoleProtocol == expected.consoleProtocol);
    FUZZ_CHECK(settings.httpsPort == expected.httpsPort);
    FUZZ_CHECK(AlertsEnabledFromLines(lines) == alertsOn);

    for (const bool on : {false, true}) {
        const std::string rewrite = BuildAlertsRewrite(lines, on);
        // Every line ends with CR LF, the last one too.
        FUZZ_CHECK(rewrite.size() >= 2 && rewrite.compare(rewrite.size() - 2, 2, "\r\n") == 0);
        for (size_t at = rewrite.find('\n'); at != std::string::npos; at = rewrite.find('\n', at + 1))
            FUZZ_CHECK(at > 0 && rewrite[at - 1] == '\r');

        // Read back: the other lines in their order, then the one switch line.
        std::vector<std::string> kept;
        for (const std::string &line : lines)
            if (KeyOf(line) != "IPCAlerts") kept.push_back(line);
        kept.push_back(on ? "IPCAlerts=1" : "IPCAlerts=0");
        const std::vector<std::string> reread = SplitTextModeLines(rewrite);
        FUZZ_CHECK(reread == kept);
        FUZZ_CHECK(AlertsEnabledFromLines(reread) == on);

        // A second rewrite of the rewritten file changes nothing but the switch.
        FUZZ_CHECK(BuildAlertsRewrite(reread, on) == rewrite);
    }
    return 0;
}
