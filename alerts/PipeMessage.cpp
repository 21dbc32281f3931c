#include "alerts/PipeMessage.h"

#include <cstring>

namespace {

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
        const void *end = std::memchr(data, '\0', length);
        message.alertText.assign(data, end != nullptr ? static_cast<const char *>(end) : data + length);
    }
    return message;
}

std::string OutlookQuestionText(const std::string &productName) {
    return "You have a Microsoft Outlook backup scheduled.\n\n" + productName +
           " will need to shutdown and restart Outlook to complete this backup.\n\n"
           "Please save any unsaved work you have in Outlook and click OK.\n\n"
           "If you click Cancel, all your Outlook files will not be backed up";
}

std::string OutlookBackupCaption(const std::string &productName) {
    return productName + " :: Microsoft Outlook Backup";
}

std::string OutlookClosingText(const std::string &productName) {
    return productName +
           " is now closing Outlook\n\nOutlook will be restarted automatically once the backup is complete";
}

std::string OutlookRestartingText(const std::string &productName) {
    return "Outlook Backup has been completed\n" + productName + " is now restarting Outlook";
}

std::string OutlookWarningText(const std::string &productName) {
    return productName +
           " was unable to close Outlook\n\nAll Outlook related files were not backed up.\n\n"
           "For more details, please see the backup report in " +
           productName;
}
