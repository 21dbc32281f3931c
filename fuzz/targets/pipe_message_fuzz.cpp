// The classification of one read of the alert pipe: a command code when the
// read begins with one, nothing for a read of no bytes, otherwise an alert
// whose text is the bytes up to the first byte 0. Only the bytes read are
// looked at: the input here has nothing after its end.
#include <cstring>

#include "Check.h"
#include "alerts/PipeMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bytes = fuzz::Bytes(data, size);
    const PipeMessage message =
        ReadPipeMessage(reinterpret_cast<const char *>(data), static_cast<std::uint32_t>(size));

    const std::string code = bytes.substr(0, 3);
    PipeMessageKind expected = PipeMessageKind::Alert;
    if (size == 0) {
        expected = PipeMessageKind::Empty;
    } else if (code == "441") {
        expected = PipeMessageKind::OutlookBackupStarting;
    } else if (code == "442") {
        expected = PipeMessageKind::OutlookBackupDone;
    } else if (code == "446") {
        expected = PipeMessageKind::OutlookCloseFailed;
    }
    FUZZ_CHECK(message.kind == expected);
    if (expected == PipeMessageKind::Alert) {
        FUZZ_CHECK(message.alertText == bytes.substr(0, bytes.find('\0')));
    } else {
        FUZZ_CHECK(message.alertText.empty());
    }
    return 0;
}
