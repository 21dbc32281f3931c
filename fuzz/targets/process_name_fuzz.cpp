// The process-name match: names are equal when they are equal but for the
// case of ASCII letters; the Windows 95 family's entries count by the part
// after their last backslash. Counting stops at its limit.
#include <vector>

#include "Check.h"
#include "control/ProcessNames.h"

namespace {

std::string Key(const std::string &field, bool win9x) {
    const size_t slash = field.rfind('\\');
    return fuzz::AsciiUpper(win9x && slash != std::string::npos ? field.substr(slash + 1) : field);
}

}  // namespace

// The first byte chooses the family and the limit; the rest is the wanted
// name and the snapshot's entries, apart at NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const bool win9x = (data[0] & 1) != 0;
    const int limit = static_cast<int>(data[0] >> 1) - 8;
    std::vector<std::string> fields(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            fields.emplace_back();
        } else {
            fields.back() += static_cast<char>(data[i]);
        }
    }
    const std::string wanted = fields.front();
    const std::vector<std::string> entries(fields.begin() + 1, fields.end());

    int matches = 0;
    for (const std::string &entry : entries) {
        const bool match = Key(entry, win9x) == fuzz::AsciiUpper(wanted);
        FUZZ_CHECK(ProcessNameMatches(entry, wanted, win9x) == match);
        FUZZ_CHECK(ProcessNameKey(entry, win9x) == Key(entry, win9x));
        matches += match;
    }
    const int counted = CountNamedProcesses(entries, wanted, win9x, limit);
    FUZZ_CHECK(counted == (limit > 0 && matches > limit ? limit : matches));
    for (int count = -1; count <= matches + 1; ++count)
        FUZZ_CHECK(NamedProcessCountReached(entries, wanted, count, win9x) ==
                   (count > 0 && matches >= count));
    return 0;
}
