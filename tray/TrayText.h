// Texts and images of the tray icon, kept apart from the shell calls.
#pragma once

#include <cstddef>
#include <string>

// The shell's tooltip field holds this many bytes, its terminating zero included.
constexpr std::size_t kTrayTipField = 128;

// Tells the first byte of a two-byte character of the code page.
using LeadByteTest = bool (*)(unsigned char byte);

// Fits a tooltip into the shell's field: longer texts are cut at 127 bytes,
// or one less where the cut would split a two-byte character.
std::string ClipTrayTip(const std::string &text, LeadByteTest isLeadByte = nullptr);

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
