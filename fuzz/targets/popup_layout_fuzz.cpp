// The popup's text layout: never more lines than the body holds, and every
// line shown is a whole line of the alert, in the alert's order; added lines
// are blank.
#include <vector>

#include "Check.h"
#include "alerts/MessageHistory.h"
#include "alerts/PopupLayout.h"

namespace {

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// True when lines[from..] are, in order, lines of `in` from `next` on.
bool InOrder(const std::vector<std::string> &lines, size_t from, const std::vector<std::string> &in,
             size_t next) {
    for (size_t i = from; i < lines.size(); ++i) {
        while (next < in.size() && in[next] != lines[i]) ++next;
        if (next == in.size()) return false;
        ++next;
    }
    return true;
}

void CheckLaidOut(const std::string &text, const std::string &laidOut) {
    FUZZ_CHECK(fuzz::LineCount(laidOut) <= kPopupBodyLines);
    const std::vector<std::string> in = Lines(text);
    const std::vector<std::string> out = Lines(laidOut);
    // Some blank lines may stand above the text; what follows them is lines
    // of the alert in its order.
    bool fits = false;
    for (size_t blanks = 0; blanks <= out.size() && !fits; ++blanks) {
        if (blanks > 0 && !out[blanks - 1].empty()) break;
        fits = InOrder(out, blanks, in, 0);
    }
    FUZZ_CHECK(fits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string alert = fuzz::Bytes(data, size);
    CheckLaidOut(alert, FormatPopupText(alert));
    const size_t levelEnd = AlertLevelEnd(alert);
    CheckLaidOut(levelEnd == std::string::npos ? alert : alert.substr(levelEnd + 1), PopupBodyText(alert));
    CheckLaidOut(alert, PopupBodyText(TextShownWhole(alert)));
    return 0;
}
