// The key=value line form of the product's plain settings files, as pure
// functions over byte strings. The file edge (ConsoleConfig.cpp) only moves
// bytes; every decision about lines, keys and numbers is made here.
#pragma once

#include <string>
#include <vector>

struct KeyValue {
    std::string key;
    std::string value;
};

// Splits a line at its first "=". Nothing is trimmed and the value keeps any
// further "=". A line without "=" is both key and value.
KeyValue SplitKeyValue(const std::string &line);

// Cuts bytes into lines as the run-time library's text mode reads them:
// CR LF and LF end a line (the CR is dropped), a lone CR stays in the line,
// and a Ctrl-Z ends the text. A last line without a line end counts. Bytes
// may come in chunks of any size, so a file is never held whole.
class TextModeLineSplitter {
public:
    // Appends the lines that the chunk completes.
    void Feed(const std::string &chunk, std::vector<std::string> &lines);
    // Appends the last line when it had no line end.
    void Finish(std::vector<std::string> &lines);
    // True once a Ctrl-Z was seen: nothing after it is text.
    bool Ended() const { return ended_; }

private:
    std::string current_;
    bool pending_ = false;         // current_ holds a line that no line end closed yet
    bool carriageReturn_ = false;  // the last byte was a CR not yet known to end a line
    bool ended_ = false;
};

// All lines of a file's bytes, as the splitter cuts them.
std::vector<std::string> SplitTextModeLines(const std::string &bytes);

// Reads a number the way atoi does: leading white space skipped, an optional
// sign, decimal digits up to the first other character. No digits read as 0;
// values beyond int's range are clamped to it, so they never read as 0.
int ReadDecimal(const std::string &text);

// Reads a decimal integer the way a formatted "%d" read does: leading white
// space, an optional sign, at least one digit. False when the text does not
// begin with a number or the number does not fit an int.
bool ScanDecimalInt(const std::string &text, int &value);

// False when any line has the key "IPCAlerts" and a value that reads as 0.
bool AlertsEnabledFromLines(const std::vector<std::string> &lines);

// The web console's address settings. Only keys found in the file change.
struct ConsoleSettings {
    std::string consolePort;
    std::string consoleProtocol;
    std::string httpsPort;
};

// Applies one line to the settings: "webconsoleport", "browserprotocol" and
// "HTTPSPort" (exact case) set their field; every other key does nothing.
void ApplyConsoleSettingLine(const std::string &line, ConsoleSettings &settings);

// The bytes of the rewritten file: every line whose key is not "IPCAlerts",
// in order, then one "IPCAlerts=1" or "IPCAlerts=0" line; each line ends
// with CR LF.
std::string BuildAlertsRewrite(const std::vector<std::string> &lines, bool on);
