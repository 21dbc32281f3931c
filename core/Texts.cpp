/*
 * Turns a text number and its arguments into the finished string. Text fetches the pattern through
 * TextPattern, which asks the source set by UseTextSource, and FillTextPattern puts the arguments
 * in. Until a source is set, each number comes out in its "#" form.
 */
#include "core/Texts.h"

namespace {

TextSource textSource = nullptr;

}  // namespace

void UseTextSource(TextSource source) { textSource = source; }

std::string TextPattern(unsigned id) {
    std::string pattern = textSource != nullptr ? textSource(id) : std::string();
    if (pattern.empty()) pattern = "#" + std::to_string(id);
    return pattern;
}

std::string FillTextPattern(const std::string &pattern, const std::vector<std::string> &args) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (c == '%' && next == '%') {
            text += '%';
            ++i;
        } else if (c == '%' && next >= '1' && next <= '9') {
            const std::size_t index = static_cast<std::size_t>(next - '1');
            // A number beyond the arguments vanishes: "%3" with two arguments adds nothing.
            if (index < args.size()) text += args[index];
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

std::string Text(unsigned id, std::initializer_list<std::string> args) {
    return FillTextPattern(TextPattern(id), std::vector<std::string>(args));
}

std::vector<int> TextPlaceholders(const std::string &pattern) {
    std::vector<int> numbers;
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (pattern[i + 1] >= '1' && pattern[i + 1] <= '9') numbers.push_back(pattern[i + 1] - '0');
        // Skips the character after any %, so "%%1" yields no placeholder, as in FillTextPattern.
        ++i;
    }
    return numbers;
}
