// The message history: levels, the line form, the bounded list with its
// unseen count, the log's size rule and its file, and the recorder that
// keeps the list whatever happens to the log.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "alerts/MessageHistory.h"
#include "alerts/MessageLog.h"
#include "alerts/MessageRecorder.h"
#include "tests/harness/Harness.h"

using harness::ScratchFolder;

namespace {

// The date is fixed and only the time varies; its one-digit month and day let the line cases show
// the zero padding, 2024-03-07.
MessageTime At(int hour, int minute, int second) {
    MessageTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 7;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

// Keeps the order of the records, so comparing ids checks the sorting as well as the contents.
std::vector<std::uint64_t> Ids(const std::vector<MessageRecord> &records) {
    std::vector<std::uint64_t> ids;
    for (const MessageRecord &r : records) ids.push_back(r.id);
    return ids;
}

}  // namespace

TEST(MessageHistoryTest, LevelIsTakenOffOnlyWhenItIsAKnownOne) {
    // The level is matched in any case and only up to the first colon, so "Success:Backup done: 12
    // files" keeps its second one. A space after the level's colon goes too. Where the part before
    // the colon is no known level, as in "C:\Data", "ERRORS" or " ERROR", the whole alert stays as
    // the text.
    struct Case {
        const char *alert;
        MessageLevel level;
        const char *text;
    } cases[] = {
        {"ERROR:Backup failed", MessageLevel::Error, "Backup failed"},
        {"WARNING: 3 files skipped", MessageLevel::Warning, "3 files skipped"},
        {"info:Started", MessageLevel::Info, "Started"},
        {"Success:Backup done: 12 files", MessageLevel::Success, "Backup done: 12 files"},
        {"ERROR:", MessageLevel::Error, ""},
        {"C:\\Data could not be read", MessageLevel::None, "C:\\Data could not be read"},
        {"Backup of C:\\Data failed", MessageLevel::None, "Backup of C:\\Data failed"},
        {"ERROR:Copy to D:\\x failed", MessageLevel::Error, "Copy to D:\\x failed"},
        {"ERRORS:two", MessageLevel::None, "ERRORS:two"},
        {" ERROR:padded", MessageLevel::None, " ERROR:padded"},
        {"no level at all", MessageLevel::None, "no level at all"},
        {":starts with a colon", MessageLevel::None, ":starts with a colon"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alert);
        // Both outputs start with values that the None cases and the empty text of "ERROR:" do not
        // expect, so a split that leaves either one untouched fails.
        MessageLevel level = MessageLevel::Info;
        std::string text = "stale";
        SplitMessageLevel(c.alert, level, text);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(text, c.text);
    }
}

// The log's line and the tooltip's line of one record: both on one line.
TEST(MessageHistoryTest, LineHoldsTimeLevelAndTextOnOneLine) {
    // The log line is time, level and text parted by tabs, and the level's field stays empty when
    // there is none. A run of control characters in the text becomes one space:
    // "a\r\n\r\nb\tc\x01" gives "a b c ", so the text can add neither a line nor a field. Bytes
    // above 0x7f, such as \xfc, pass unchanged.
    struct Case {
        MessageTime time;
        const char *alert;
        const char *line;
        const char *alarm;
    } cases[] = {
        {At(9, 5, 3), "ERROR:Backup failed", "2024-03-07 09:05:03\tERROR\tBackup failed",
         "09:05:03 ERROR: Backup failed"},
        {At(23, 59, 59), "SUCCESS:Done", "2024-03-07 23:59:59\tSUCCESS\tDone", "23:59:59 SUCCESS: Done"},
        {At(0, 0, 0), "Outlook Backup has been completed\nBrimvault is now restarting Outlook",
         "2024-03-07 00:00:00\t\tOutlook Backup has been completed Brimvault is now restarting Outlook",
         "00:00:00 : Outlook Backup has been completed Brimvault is now restarting Outlook"},
        {At(12, 0, 0), "WARNING:a\r\n\r\nb\tc\x01", "2024-03-07 12:00:00\tWARNING\ta b c ",
         "12:00:00 WARNING: a b c "},
        {At(12, 0, 0), "INFO:Sicherung \xfc\x62\x65rpr\xfc\x66t",
         "2024-03-07 12:00:00\tINFO\tSicherung \xfc\x62\x65rpr\xfc\x66t",
         "12:00:00 INFO: Sicherung \xfc\x62\x65rpr\xfc\x66t"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alert);
        MessageHistory history;
        const MessageRecord &record = history.Add(c.time, c.alert);
        EXPECT_EQ(MessageLine(record), c.line);
        EXPECT_EQ(MessageAlarmLine(record), c.alarm);
    }
}

TEST(MessageHistoryTest, KeepsTheNewestAndCountsWhatWasNotSeen) {
    // The limit is 3, so the fourth and fifth messages push out ids 1 and 2. Ids count from 1 and
    // are not reused for the places that come free.
    MessageHistory history(3);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(history.Add(At(10, 0, i), "INFO:m" + std::to_string(i)).id, i);
    EXPECT_EQ(history.Size(), 3u);
    EXPECT_EQ(Ids(history.NewestFirst()), (std::vector<std::uint64_t>{5, 4, 3}));
    EXPECT_EQ(history.NewestFirst().front().text, "m5");
    // The argument is the last id the caller already has: above 3 there are 5 and 4, above 5
    // nothing.
    EXPECT_EQ(Ids(history.NewestFirst(3)), (std::vector<std::uint64_t>{5, 4}));
    EXPECT_TRUE(history.NewestFirst(5).empty());
    // Five were added and none seen, but the two that were pushed out no longer count.
    EXPECT_EQ(history.UnseenCount(), 3u);

    EXPECT_FALSE(history.MarkSeen(2)) << "gone with the oldest";
    // The result tells whether the record is still in the list, not whether its state changed, so
    // a repeated call also returns true.
    EXPECT_TRUE(history.MarkSeen(4));
    EXPECT_EQ(history.UnseenCount(), 2u);
    EXPECT_TRUE(history.MarkSeen(4));
    EXPECT_EQ(history.UnseenCount(), 2u) << "seen twice counts once";
    history.MarkAllSeen();
    EXPECT_EQ(history.UnseenCount(), 0u);

    history.Add(At(10, 1, 0), "new");
    EXPECT_EQ(history.UnseenCount(), 1u);
    history.Clear();
    EXPECT_EQ(history.Size(), 0u);
    EXPECT_EQ(history.UnseenCount(), 0u);
    // Five messages and "new" used ids 1 to 6. Were ids to start again after a clear, a caller
    // asking for what came after its last id would miss new messages.
    EXPECT_EQ(history.Add(At(10, 2, 0), "after").id, 7u) << "ids go on after a clear";
}

TEST(MessageHistoryTest, ClearUpToLeavesWhatArrivedAfter) {
    // The list holds 5, 4 and 3 in each case. The bound itself is cleared too: 3 leaves 5 and 4. A
    // bound below the oldest id removes nothing, and one past the newest empties the list.
    struct Case {
        std::uint64_t upTo;
        std::vector<std::uint64_t> left;
    } cases[] = {
        {0, {5, 4, 3}}, {2, {5, 4, 3}}, {3, {5, 4}}, {4, {5}}, {5, {}}, {9, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.upTo);
        MessageHistory history(3);
        for (int i = 1; i <= 5; ++i) history.Add(At(10, 0, i), "INFO:m" + std::to_string(i));
        history.ClearUpTo(c.upTo);
        EXPECT_EQ(Ids(history.NewestFirst()), c.left);
        // Nothing was marked seen, so the unseen count has to drop with each record removed.
        EXPECT_EQ(history.UnseenCount(), c.left.size());
    }
}

TEST(MessageHistoryTest, LogMovesAsideBeforeALineWouldTakeItPastItsSize) {
    // Reaching the limit exactly is allowed: 90 + 10 = 100 stays, 91 + 10 = 101 moves the log
    // aside. An empty log takes even a line of 500 against a limit of 100, since moving it aside
    // would gain no room.
    struct Case {
        std::uint64_t current, line, limit;
        bool rotate;
    } cases[] = {
        {0, 10, 100, false}, {0, 500, 100, false},         {90, 10, 100, false},        {91, 10, 100, true},
        {100, 1, 100, true}, {1048570, 6, 1048576, false}, {1048571, 6, 1048576, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + "+" + std::to_string(c.line) + "/" +
                     std::to_string(c.limit));
        EXPECT_EQ(MessageLogNeedsRotation(c.current, c.line, c.limit), c.rotate);
    }
}

TEST(MessageHistoryTest, LogFolderNameCannotLeaveTheFolder) {
    // Each character that a file name cannot hold becomes one underscore, so a product name with
    // separators still gives a single folder. Dots and spaces at the end are cut off; when nothing
    // is left, as with ".." or an empty name, the default folder is used.
    struct Case {
        const char *product;
        const char *folder;
    } cases[] = {
        {"Brimvault", "Brimvault"},
        {"Acme Backup", "Acme Backup"},
        {"..\\..\\Windows", ".._.._Windows"},
        {"a/b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"Trailing. ", "Trailing"},
        {"..", "Brimvault"},
        {"", "Brimvault"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.product);
        EXPECT_EQ(MessageLogFolderName(c.product), c.folder);
    }
}

TEST(MessageLogFileTest, RotatesAtItsSizeKeepingOneOlderLog) {
    ScratchFolder scratch;
    // 20 bytes a line with its line end: three lines fit in 64 bytes.
    MessageLogFile log(scratch.At("logs"), 64);
    auto line = [](char c) { return std::string(18, c); };
    // Append adds the line end itself, and the log makes its folder, which the test has not
    // created.
    for (char c : {'a', 'b', 'c'}) ASSERT_TRUE(log.Append(line(c)));
    EXPECT_EQ(scratch.ReadFile("logs\\messages.log"),
              line('a') + "\r\n" + line('b') + "\r\n" + line('c') + "\r\n");
    EXPECT_EQ(scratch.ReadFile("logs\\messages.1.log"), "<missing>");

    // The log holds 60 bytes; 60 + 20 = 80 is past 64, so a, b and c move to messages.1.log and d
    // starts a new log.
    ASSERT_TRUE(log.Append(line('d')));
    EXPECT_EQ(scratch.ReadFile("logs\\messages.1.log"),
              line('a') + "\r\n" + line('b') + "\r\n" + line('c') + "\r\n");
    EXPECT_EQ(scratch.ReadFile("logs\\messages.log"), line('d') + "\r\n");

    // With d, e and f the log is at 60 bytes again, so g causes the second move.
    for (char c : {'e', 'f', 'g'}) ASSERT_TRUE(log.Append(line(c)));
    EXPECT_EQ(scratch.ReadFile("logs\\messages.1.log"),
              line('d') + "\r\n" + line('e') + "\r\n" + line('f') + "\r\n")
        << "the older log is replaced";
    EXPECT_EQ(scratch.ReadFile("logs\\messages.log"), line('g') + "\r\n");

    // A reader holding the log open does not stop the next line.
    HANDLE reader = CreateFileA(log.Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // 20 + 20 = 40 bytes is below the limit, so no move is due here and only writing beside an
    // open reader is tested.
    EXPECT_TRUE(log.Append(line('h')));
    CloseHandle(reader);
    EXPECT_EQ(scratch.ReadFile("logs\\messages.log"), line('g') + "\r\n" + line('h') + "\r\n");
}

// A reader that holds the log open without letting it be moved or deleted
// (a viewer, a script following it) across the limit: the move aside fails
// while it stays, and neither log loses a line; the first line after it
// has gone moves the log aside.
TEST(MessageLogFileTest, AReaderThatBlocksTheMoveAcrossTheLimitLosesNothing) {
    ScratchFolder scratch;
    MessageLogFile log(scratch.At("logs"), 64);
    auto line = [](char c) { return std::string(18, c) + "\r\n"; };
    // The fourth line has already moved the log once, so both files hold lines that a failed move
    // could lose.
    for (char c : {'a', 'b', 'c', 'd'}) ASSERT_TRUE(log.Append(std::string(18, c)));
    ASSERT_EQ(scratch.ReadFile("logs\\messages.1.log"), line('a') + line('b') + line('c'));
    ASSERT_EQ(scratch.ReadFile("logs\\messages.log"), line('d'));

    // Without FILE_SHARE_DELETE the open handle makes a rename or delete of the log fail, while
    // FILE_SHARE_WRITE still lets lines be appended.
    HANDLE reader = CreateFileA(log.Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // e and f fill the log; g and h would move it aside.
    for (char c : {'e', 'f', 'g', 'h'}) EXPECT_TRUE(log.Append(std::string(18, c))) << c;
    EXPECT_EQ(scratch.ReadFile("logs\\messages.1.log"), line('a') + line('b') + line('c'))
        << "the older log is kept while the move cannot be made";
    // The log grows past its limit, to 5 x 20 = 100 bytes, rather than drop g and h.
    EXPECT_EQ(scratch.ReadFile("logs\\messages.log"),
              line('d') + line('e') + line('f') + line('g') + line('h'));
    char seen[128] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(reader, seen, sizeof seen, &read, nullptr));
    // The handle was opened when only d was there; reading all five lines through it shows that
    // they went into the same file, not a new one.
    EXPECT_EQ(std::string(seen, read), line('d') + line('e') + line('f') + line('g') + line('h'));
    CloseHandle(reader);

    // The reader has gone, so the 100 bytes move aside whole and take the place of a, b and c.
    ASSERT_TRUE(log.Append(std::string(18, 'i')));
    EXPECT_EQ(scratch.ReadFile("logs\\messages.1.log"),
              line('d') + line('e') + line('f') + line('g') + line('h'))
        << "tried again at the next line";
    EXPECT_EQ(scratch.ReadFile("logs\\messages.log"), line('i'));
}

TEST(MessageRecorderTest, ListIsKeptWhenTheLogCannotBeWritten) {
    ScratchFolder scratch;
    // A file where the log's folder should be: nothing can be made there.
    ASSERT_TRUE(scratch.WriteFile("blocked", "not a folder"));
    MessageRecorder recorder;
    recorder.SetLog(std::make_unique<MessageLogFile>(scratch.At("blocked")));
    const std::uint64_t first = recorder.Record("ERROR:Backup failed");
    const std::uint64_t second = recorder.Record("INFO:Backup started");
    // Id 0 means not kept; it cannot be mistaken for a record, as ids start at 1.
    EXPECT_EQ(recorder.Record(""), 0u) << "an empty alert shows nothing and is not kept";
    EXPECT_EQ(recorder.UnseenCount(), 2u);
    // Asking from id 0 gives the whole list, newest first, and false leaves the records unseen, so
    // the counts below still start from 2.
    std::vector<MessageRecord> records = recorder.Take(0, false);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, second);
    EXPECT_EQ(records[1].id, first);
    EXPECT_EQ(records[1].level, MessageLevel::Error);
    EXPECT_EQ(records[1].text, "Backup failed");

    recorder.MarkSeen(first);
    EXPECT_EQ(recorder.UnseenCount(), 1u);
    // Only the second record is newer than first; true marks it seen as it is taken.
    EXPECT_EQ(recorder.Take(first, true).size(), 1u);
    EXPECT_EQ(recorder.UnseenCount(), 0u) << "what the window takes is seen";

    // Once the log can be written again, the next line reaches it.
    ASSERT_TRUE(DeleteFileA(scratch.At("blocked").c_str()));
    // The same log object is used again without another SetLog, so a failed write must not switch
    // it off for good.
    recorder.Record("WARNING:Low space");
    const std::string logged = scratch.ReadFile("blocked\\messages.log");
    EXPECT_NE(logged.find("\tWARNING\tLow space\r\n"), std::string::npos) << logged;
    // The two lines that could not be written stay in the list only; they are not held back and
    // written later.
    EXPECT_EQ(logged.find("Backup"), std::string::npos);
}
