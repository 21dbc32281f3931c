/*
 * Sorts the bytes of one pipe read into a command or an alert by their first three bytes, and
 * fills the product name into the reply texts. Nothing is remembered between calls, so the later
 * piece of a write longer than one read is judged afresh, as if it were a message of its own.
 */
#include "alerts/PipeMessage.h"

#include "core/Texts.h"
#include "res/resource.h"

#include <cstring>

namespace {

// The length is tested first, so memcmp cannot read past a shorter message; code's fourth element
// is the literal's closing zero and is not compared.
bool StartsWithCode(const char *data, std::uint32_t length, const char (&code)[4]) {
    return length >= 3 && std::memcmp(data, code, 3) == 0;
}

}  // namespace

PipeMessage ReadPipeMessage(const char *data, std::uint32_t length) {
    PipeMessage message;
    if (length == 0) return message;
    if (StartsWithCode(data, length, "441")) {
        message.kind = PipeMessageKind::OutlookBackupStarting;
    } else if (StartsWithCode(data, length, "442")) {
        message.kind = PipeMessageKind::OutlookBackupDone;
    } else if (StartsWithCode(data, length, "446")) {
        message.kind = PipeMessageKind::OutlookCloseFailed;
    } else {
        message.kind = PipeMessageKind::Alert;
        // The search is bounded by length, so data needs no terminator: the five bytes a, b, 0, c,
        // d give "ab".
        const void *end = std::memchr(data, '\0', length);
        message.alertText.assign(data, end != nullptr ? static_cast<const char *>(end) : data + length);
    }
    return message;
}

std::string OutlookQuestionText(const std::string &productName) {
    return Text(IDS_OUTLOOK_QUESTION, {productName});
}

std::string OutlookBackupCaption(const std::string &productName) {
    return Text(IDS_OUTLOOK_CAPTION, {productName});
}

std::string OutlookClosingText(const std::string &productName) {
    return Text(IDS_OUTLOOK_CLOSING, {productName});
}

std::string OutlookRestartingText(const std::string &productName) {
    return Text(IDS_OUTLOOK_RESTARTING, {productName});
}

std::string OutlookWarningText(const std::string &productName) {
    return Text(IDS_OUTLOOK_WARNING, {productName});
}
