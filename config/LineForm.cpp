/*
 * Turns raw bytes into lines, lines into keys and values, and values into numbers, and builds the
 * text for the alert switch. The splitter carries an unfinished line from chunk to chunk, so
 * Finish must follow the last Feed or that line is lost. Reading and rewriting the switch both
 * match keys through SplitKeyValue and so agree on which lines count.
 */
#include "config/LineForm.h"

#include <climits>

namespace {

const char kAlertsKey[] = "IPCAlerts";

// The C locale's white space, as atoi and "%d" skip it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads sign and digits after white space. digits counts the digits seen;
// the magnitude saturates just past int's range.
long long ReadSignedDigits(const std::string &text, int &digits) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // One past the magnitude of INT_MIN, so -2147483648 still reads exactly. Growth stops from
    // here on, which keeps a long run of digits from overflowing.
    const long long limit = static_cast<long long>(INT_MAX) + 2;
    long long magnitude = 0;
    digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
        if (magnitude < limit) magnitude = magnitude * 10 + (text[i] - '0');
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace

KeyValue SplitKeyValue(const std::string &line) {
    const size_t equals = line.find('=');
    // A bare "IPCAlerts" line therefore has a value that reads as 0 and turns the alerts off.
    if (equals == std::string::npos) return {line, line};
    return {line.substr(0, equals), line.substr(equals + 1)};
}

void TextModeLineSplitter::Feed(const std::string &chunk, std::vector<std::string> &lines) {
    for (const char c : chunk) {
        if (ended_) return;
        // A CR is held until the next byte, which may come in the next chunk: "a\r" then "\n"
        // gives "a", while "a\r\r\n" gives "a\r".
        if (carriageReturn_) {
            carriageReturn_ = false;
            if (c == '\n') {
                lines.push_back(current_);
                current_.clear();
                pending_ = false;
                continue;
            }
            current_ += '\r';  // a lone CR is part of the line
        }
        if (c == '\x1a') {
            ended_ = true;
        } else if (c == '\r') {
            carriageReturn_ = true;
            pending_ = true;
        } else if (c == '\n') {
            lines.push_back(current_);
            current_.clear();
            pending_ = false;
        } else {
            current_ += c;
            pending_ = true;
        }
    }
}

void TextModeLineSplitter::Finish(std::vector<std::string> &lines) {
    if (carriageReturn_) current_ += '\r';
    carriageReturn_ = false;
    // Tests pending_ so that text ending in a line end adds no empty last line.
    if (pending_) lines.push_back(current_);
    current_.clear();
    pending_ = false;
}

std::vector<std::string> SplitTextModeLines(const std::string &bytes) {
    std::vector<std::string> lines;
    TextModeLineSplitter splitter;
    splitter.Feed(bytes, lines);
    splitter.Finish(lines);
    return lines;
}

int ReadDecimal(const std::string &text) {
    int digits = 0;
    const long long value = ReadSignedDigits(text, digits);
    // Clamping keeps 4294967296 from wrapping to 0 in the cast.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool ScanDecimalInt(const std::string &text, int &value) {
    int digits = 0;
    const long long read = ReadSignedDigits(text, digits);
    // The digit count tells "0" from "abc"; on failure value stays untouched, which ReadColorPart
    // relies on.
    if (digits == 0 || read > INT_MAX || read < INT_MIN) return false;
    value = static_cast<int>(read);
    return true;
}

bool AlertsEnabledFromLines(const std::vector<std::string> &lines) {
    for (const std::string &line : lines) {
        const KeyValue kv = SplitKeyValue(line);
        // Once off, no later line turns the alerts back on.
        if (kv.key == kAlertsKey && ReadDecimal(kv.value) == 0) return false;
    }
    return true;
}

void ApplyConsoleSettingLine(const std::string &line, ConsoleSettings &settings) {
    const KeyValue kv = SplitKeyValue(line);
    // When a key repeats, its last line wins.
    if (kv.key == "webconsoleport") {
        settings.consolePort = kv.value;
    } else if (kv.key == "browserprotocol") {
        settings.consoleProtocol = kv.value;
    } else if (kv.key == "HTTPSPort") {
        settings.httpsPort = kv.value;
    }
}

std::string BuildAlertsRewrite(const std::vector<std::string> &lines, bool on) {
    std::string text;
    for (const std::string &line : lines) {
        // Drops duplicates too: one remaining "IPCAlerts=0" would outweigh the new "IPCAlerts=1".
        if (SplitKeyValue(line).key == kAlertsKey) continue;
        text += line;
        text += "\r\n";
    }
    text += on ? "IPCAlerts=1\r\n" : "IPCAlerts=0\r\n";
    return text;
}
