// The installer's name from the progress file: the file name of line 2, a
// piece of that line without any line end or backslash; the same whether the
// whole text or only its first two lines are handed over, as the guard does.
#include "Check.h"
#include "control/UpdateGuard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text = fuzz::Bytes(data, size);
    const std::string name = InstallerNameFromProgress(text);
    FUZZ_CHECK(name.find('\n') == std::string::npos);
    FUZZ_CHECK(name.find('\\') == std::string::npos);

    const size_t firstEnd = text.find('\n');
    if (firstEnd == std::string::npos) {
        FUZZ_CHECK(name.empty());
        return 0;
    }
    const size_t secondEnd = text.find('\n', firstEnd + 1);
    const std::string first = text.substr(0, firstEnd);
    const std::string second = text.substr(
        firstEnd + 1, secondEnd == std::string::npos ? std::string::npos : secondEnd - firstEnd - 1);
    // A suffix of line 2 that follows its last backslash, or all of it.
    FUZZ_CHECK(second.size() >= name.size());
    FUZZ_CHECK(second.compare(second.size() - name.size(), name.size(), name) == 0);
    const size_t nameStart = second.size() - name.size();
    FUZZ_CHECK(nameStart == 0 || second[nameStart - 1] == '\\');

    FUZZ_CHECK(InstallerNameFromProgress(first + "\n" + second) == name);
    return 0;
}
