/*
 * Turns raw alerts into stored records and formats them as single lines. An alert enters through
 * Add, where SplitMessageLevel finds its level with AlertLevelEnd and the name table; the same
 * table later supplies the names for printing. Records join the deque at the back and leave from
 * the front or all together, so ids rise without gaps from front to back. The lookup by id, the
 * listing and the partial clearing depend on that order.
 */
#include "alerts/MessageHistory.h"

#include <algorithm>
#include <cstdio>

namespace {

struct LevelName {
    MessageLevel level;
    const char *name;
};
const LevelName kLevels[] = {
    {MessageLevel::Error, "ERROR"},
    {MessageLevel::Warning, "WARNING"},
    {MessageLevel::Info, "INFO"},
    {MessageLevel::Success, "SUCCESS"},
};

// `upper` must be in capitals already, as only `text` is folded. Folding covers a to z and ignores
// the locale. The size check at the end rejects a longer word: "errors" does not match "ERROR".
bool SameIgnoringCase(const std::string &text, const char *upper) {
    std::size_t i = 0;
    for (; upper[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return i == text.size();
}

// Where char is signed, bytes from 0x80 up are negative; without the cast they would count as
// below 0x20 and accented letters would be lost.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// The text on one line: each run of control characters becomes one blank.
std::string OneLine(const std::string &text) {
    std::string line;
    bool inControlRun = false;
    for (char c : text) {
        if (IsControl(c)) {
            // Blanks already in the text are kept: "a\r\n\tb" becomes "a b", but "a \nb" gets two
            // blanks.
            if (!inControlRun) line += ' ';
            inControlRun = true;
        } else {
            line += c;
            inControlRun = false;
        }
    }
    return line;
}

}  // namespace

std::string MessageLevelName(MessageLevel level) {
    for (const LevelName &entry : kLevels) {
        if (entry.level == level) return entry.name;
    }
    // None has no entry in the table and ends up here.
    return std::string();
}

std::size_t AlertLevelEnd(const std::string &alert) {
    const std::size_t colon = alert.find(':');
    if (colon == std::string::npos) return std::string::npos;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = alert[i];
        if (c == ' ' || c == '\\' || c == '/' || IsControl(c)) return std::string::npos;
    }
    // Both conditions must hold: "C:\Data" is a path, while "C: text" still yields position 1 and
    // "ERROR:/x" position 5.
    const bool loneLetter =
        colon == 1 && ((alert[0] >= 'A' && alert[0] <= 'Z') || (alert[0] >= 'a' && alert[0] <= 'z'));
    const bool pathFollows =
        colon + 1 < alert.size() && (alert[colon + 1] == '\\' || alert[colon + 1] == '/');
    if (loneLetter && pathFollows) return std::string::npos;
    return colon;
}

void SplitMessageLevel(const std::string &alert, MessageLevel &level, std::string &text) {
    // Set first, so that both an alert without a level and one with an unknown word, such as
    // "Note: x", come out whole with level None.
    level = MessageLevel::None;
    text = alert;
    const std::size_t colon = AlertLevelEnd(alert);
    if (colon == std::string::npos) return;
    const std::string head = alert.substr(0, colon);
    for (const LevelName &entry : kLevels) {
        if (!SameIgnoringCase(head, entry.name)) continue;
        level = entry.level;
        // For "error:  disk" the colon is at 5 and the text starts at 8. When nothing but blanks
        // follows, the result is npos, which substr would answer with an exception.
        const std::size_t start = alert.find_first_not_of(' ', colon + 1);
        text = start == std::string::npos ? std::string() : alert.substr(start);
        return;
    }
}

std::string MessageLine(const MessageRecord &record) {
    const MessageTime &t = record.arrived;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    // OneLine leaves no tab in the text, so a line has exactly two tabs, even when the level is
    // None and its field is empty.
    return std::string(stamp) + "\t" + MessageLevelName(record.level) + "\t" + OneLine(record.text);
}

std::string MessageAlarmLine(const MessageRecord &record) {
    const MessageTime &t = record.arrived;
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return std::string(stamp) + " " + MessageLevelName(record.level) + ": " + OneLine(record.text);
}

// The reference points into the deque. It stays good while the record is kept, since adding at the
// back and removing others from the front do not move it.
const MessageRecord &MessageHistory::Add(const MessageTime &arrived, const std::string &alert) {
    MessageRecord record;
    // Counted up before use, so 0 stays free to mean no record. Clearing does not reset the
    // counter, so an id held by a caller never comes to name a later record.
    record.id = ++lastId_;
    record.arrived = arrived;
    SplitMessageLevel(alert, record.level, record.text);
    records_.push_back(record);
    while (records_.size() > capacity_) records_.pop_front();
    return records_.back();
}

bool MessageHistory::MarkSeen(std::uint64_t id) {
    // Ids grow with the position, so the record is found by halving.
    auto found = std::lower_bound(records_.begin(), records_.end(), id,
                                  [](const MessageRecord &r, std::uint64_t wanted) { return r.id < wanted; });
    // The search gives the first id not below the wanted one. With 5 to 9 kept, asking for 3 lands
    // on 5, so the id must be compared.
    if (found == records_.end() || found->id != id) return false;
    found->seen = true;
    return true;
}

void MessageHistory::MarkAllSeen() {
    for (MessageRecord &record : records_) record.seen = true;
}

std::size_t MessageHistory::UnseenCount() const {
    return static_cast<std::size_t>(
        std::count_if(records_.begin(), records_.end(), [](const MessageRecord &r) { return !r.seen; }));
}

UnseenSummary MessageHistory::Unseen() const {
    UnseenSummary summary;
    for (const MessageRecord &record : records_) {
        if (record.seen) continue;
        ++summary.count;
        if (record.level != MessageLevel::Error && record.level != MessageLevel::Warning) continue;
        // The walk goes from oldest to newest, so the last assignment wins, while `worst` stays at
        // Error once reached. An unseen error followed by an unseen warning gives worst Error with
        // the warning as newestAlarm.
        summary.newestAlarm = record;
        if (summary.worst != MessageLevel::Error) summary.worst = record.level;
    }
    return summary;
}

void MessageHistory::Clear() { records_.clear(); }

// The id need not be kept any more; one beyond the newest record empties the list.
void MessageHistory::ClearUpTo(std::uint64_t id) {
    while (!records_.empty() && records_.front().id <= id) records_.pop_front();
}

std::vector<MessageRecord> MessageHistory::NewestFirst(std::uint64_t after) const {
    std::vector<MessageRecord> newest;
    // Stops at the first record that is not newer: with 5 to 9 kept and `after` 7, it returns 9,
    // 8.
    for (auto it = records_.rbegin(); it != records_.rend() && it->id > after; ++it) newest.push_back(*it);
    return newest;
}

bool MessageLogNeedsRotation(std::uint64_t currentBytes, std::uint64_t lineBytes, std::uint64_t limitBytes) {
    // Reaching the limit exactly is allowed: 900 bytes plus 124 fit a limit of 1024, 125 do not.
    return currentBytes > 0 && currentBytes + lineBytes > limitBytes;
}

std::string MessageLogFolderName(const std::string &productName) {
    std::string name;
    for (char c : productName) {
        // "A/B: C." becomes "A_B_ C." here and loses its dot below.
        const bool forbidden = IsControl(c) || std::string("<>:\"/\\|?*").find(c) != std::string::npos;
        name += forbidden ? '_' : c;
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.empty()) return "Brimvault";
    return name;
}
