// The browser's program path cut from its registered command: always a piece
// of the command (in lower case), and a path that ends in ".exe" ends there
// in the command too, never inside a longer name.
#include "Check.h"
#include "config/PlatformRules.h"

namespace {

bool EndsName(const std::string &text, size_t at) {
    return at == text.size() || text[at] == '"' || text[at] == ' ' || text[at] == '\t';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string command = fuzz::Bytes(data, size);
    const std::string lower = fuzz::AsciiLower(command);
    const std::string path = BrowserPathFromCommand(command);
    if (path.empty()) return 0;

    const size_t at = lower.find(path);
    FUZZ_CHECK(at != std::string::npos);
    FUZZ_CHECK(fuzz::AsciiLower(path) == path);
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".exe") == 0) {
        bool endsAName = false;
        for (size_t found = at; found != std::string::npos; found = lower.find(path, found + 1))
            endsAName = endsAName || EndsName(lower, found + path.size());
        FUZZ_CHECK(endsAName);
    }
    return 0;
}
