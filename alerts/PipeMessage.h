// What a message of the engine on the alert pipe means, and the texts the
// tray answers it with. Pure: no window and no pipe is needed to decide.
//
// A message is the data of one read: at most 511 bytes of ANSI text. Its
// first three bytes may be a command code ("441", "442", "446"), after which
// the rest is ignored; any other message, also one shorter than three bytes,
// is an alert, whose text ends at its first byte 0.
#pragma once

#include <cstdint>
#include <string>

enum class PipeMessageKind {
    Empty,                  // a read of length 0: nothing to do
    OutlookBackupStarting,  // "441": ask, then close the mail program
    OutlookBackupDone,      // "442": start the mail program again
    OutlookCloseFailed,     // "446": warn that its files were not backed up
    Alert,                  // anything else: queued for the popup
};

struct PipeMessage {
    PipeMessageKind kind = PipeMessageKind::Empty;
    std::string alertText;  // Alert only: the bytes up to the first byte 0
};

PipeMessage ReadPipeMessage(const char *data, std::uint32_t length);

// The question of "441"; unanswered, it counts as OK after two minutes.
constexpr unsigned kOutlookQuestionTimeoutMs = 120000;
std::string OutlookQuestionText(const std::string &productName);
// The caption of the question and of the "446" warning.
std::string OutlookBackupCaption(const std::string &productName);
// Queued as alerts when the mail program is closed and started again.
std::string OutlookClosingText(const std::string &productName);
std::string OutlookRestartingText(const std::string &productName);
std::string OutlookWarningText(const std::string &productName);
