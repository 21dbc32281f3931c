// Texts and images of the tray icon, kept apart from the shell calls.
#pragma once

#include <cstddef>
#include <string>

// The shell's tooltip field holds this many bytes, its terminating zero included.
constexpr std::size_t kTrayTipField = 128;

// Tells how many bytes the character that starts at text[at] takes on the
// code page: at least one, and never past the text's end.
using CharacterLength = std::size_t (*)(const std::string &text, std::size_t at);

// Fits a tooltip into the shell's field: longer texts are cut at 127 bytes,
// or before the character that would cross that mark, so that no character
// is split. Without a length, every byte is a character.
std::string ClipTrayTip(const std::string &text, CharacterLength length = nullptr);

// A character's length in UTF-8 (code page 65001), where no byte is a
// two-byte code page's lead byte: the lead byte tells two, three or four,
// when that many continuation bytes follow it; any other byte counts alone.
std::size_t Utf8CharacterLength(const std::string &text, std::size_t at);

// The worst level among the messages the user has not seen, as the icon
// marks it; infos, successes and messages without a level leave no mark.
enum class TrayMark { None, Warning, Error };

// What the icon tells of the messages the user has not seen.
struct TrayUnseen {
    TrayMark mark = TrayMark::None;
    std::size_t count = 0;
    std::string newestAlarm;  // the newest unseen error or warning, with its time; empty for none
    bool operator==(const TrayUnseen &other) const {
        return mark == other.mark && count == other.count && newestAlarm == other.newestAlarm;
    }
};

// The icon resource for the running or stopped image `baseImage` under the
// mark; an image that has no marked form is kept as it is.
unsigned MarkedTrayImage(unsigned baseImage, TrayMark mark);

// The tooltip: the state's text, then while messages are unseen a line
// "N new messages" and the newest unseen error or warning. Not yet cut.
std::string TrayTipText(const std::string &stateText, const TrayUnseen &unseen);
