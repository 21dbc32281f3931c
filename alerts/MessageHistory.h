// The record of every message the tray took in: its local arrival time, its
// level and its text, in a bounded list that also tells how many the user
// has not seen yet, and the one-line form in which records are copied and
// logged. Pure: no window, no file, no clock, no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The newest this many records are kept.
constexpr std::size_t kMessageHistoryCapacity = 500;

enum class MessageLevel { None, Error, Warning, Info, Success };

// Local wall-clock time, to the second.
struct MessageTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct MessageRecord {
    std::uint64_t id = 0;  // 1, 2, 3 ... in arrival order; 0 is no record
    MessageTime arrived;
    MessageLevel level = MessageLevel::None;
    std::string text;  // without its level
    bool seen = false;
};

// "ERROR", "WARNING", "INFO", "SUCCESS", or empty for none.
std::string MessageLevelName(MessageLevel level);

// Where an alert's level ends: the position of its first colon when what
// stands before that colon is one word (no blank or other white space, no
// '\' or '/'; an empty one counts), npos when the alert has no level. A
// colon after a lone letter and before '\' or '/' is a drive's ("C:\Data"),
// so such an alert has no level either. The popup, the history and the log
// all go by this rule.
std::size_t AlertLevelEnd(const std::string &alert);

// Splits an alert into its level and its text. Where AlertLevelEnd finds a
// level and it is a known one (letter case ignored), it is taken off
// together with the colon and the blanks after it; any other word before the
// colon stays part of the text, so the history loses nothing of it.
void SplitMessageLevel(const std::string &alert, MessageLevel &level, std::string &text);

// "YYYY-MM-DD HH:MM:SS", then a tab, the level's name, a tab and the text,
// on one line: every run of control characters (line breaks, tabs) in the
// text becomes one blank. No line end.
std::string MessageLine(const MessageRecord &record);

// "HH:MM:SS LEVEL: text" of a record, on one line as MessageLine makes it:
// how the tray's tooltip names what the user missed.
std::string MessageAlarmLine(const MessageRecord &record);

// What the user has not seen yet.
struct UnseenSummary {
    std::size_t count = 0;
    // Error when an unseen error is kept, else Warning when an unseen warning
    // is, else None: the other levels call for no one's attention.
    MessageLevel worst = MessageLevel::None;
    MessageRecord newestAlarm;  // the newest unseen error or warning; id 0 for none
};

// The records, newest last in storage, at most `capacity` of them.
// Not thread-safe: its owner guards it.
class MessageHistory {
public:
    explicit MessageHistory(std::size_t capacity = kMessageHistoryCapacity) : capacity_(capacity) {}

    // Records an alert as it arrived; the oldest record goes when the list
    // is full. Returns the new record.
    const MessageRecord &Add(const MessageTime &arrived, const std::string &alert);
    // False when no kept record has that id.
    bool MarkSeen(std::uint64_t id);
    void MarkAllSeen();
    std::size_t UnseenCount() const;
    UnseenSummary Unseen() const;
    std::size_t Size() const { return records_.size(); }
    void Clear();
    // Removes the records up to and including the one with that id; the
    // ones that arrived after it stay.
    void ClearUpTo(std::uint64_t id);
    // The records that arrived after the one with id `after` (0: all),
    // newest first.
    std::vector<MessageRecord> NewestFirst(std::uint64_t after = 0) const;

private:
    std::size_t capacity_;
    std::uint64_t lastId_ = 0;
    std::deque<MessageRecord> records_;
};

// The log's size rule: before a line of `lineBytes` is appended to a log of
// `currentBytes`, the log is moved aside when the line would take it past
// `limitBytes`. An empty log is never moved aside, so a line longer than the
// limit is still written.
bool MessageLogNeedsRotation(std::uint64_t currentBytes, std::uint64_t lineBytes, std::uint64_t limitBytes);

// A name for the log's folder made from the product's name: characters that
// a file name cannot hold become '_', a trailing dot or blank goes, and a
// name that would mean something else ("", ".", "..") becomes "Brimvault".
std::string MessageLogFolderName(const std::string &productName);
