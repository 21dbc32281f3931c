/*
 * Composes the tray icon's tooltip and picks its image resource, without calling the shell.
 * TrayTipText builds the full text, and ClipTrayTip cuts a text to the shell's field, asking a
 * caller-supplied function where each character ends; Utf8CharacterLength has the form of such a
 * function. Nothing here keeps state between calls.
 */
#include "tray/TrayText.h"

#include "core/Texts.h"
#include "res/resource.h"

std::string ClipTrayTip(const std::string &text, CharacterLength length) {
    std::size_t kept = 0;
    while (kept < text.size()) {
        std::size_t bytes = length != nullptr ? length(text, kept) : 1;
        // A length that says nothing, or too much, still moves on by a byte.
        if (bytes == 0 || bytes > text.size() - kept) bytes = 1;
        // One byte stays free for the terminating zero: with 126 bytes kept, a two-byte character
        // would make 128, over 127, so the cut falls at 126.
        if (kept + bytes > kTrayTipField - 1) break;
        kept += bytes;
    }
    return text.substr(0, kept);
}

std::size_t Utf8CharacterLength(const std::string &text, std::size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t bytes = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        bytes = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        bytes = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        bytes = 4;
    }
    // A sequence cut off by the text's end counts as one byte, which also keeps the loop below
    // inside the text.
    if (bytes > text.size() - at) return 1;
    for (std::size_t i = 1; i < bytes; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    }
    return bytes;
}

unsigned MarkedTrayImage(unsigned baseImage, TrayMark mark) {
    struct Row {
        unsigned base;
        unsigned error;
        unsigned warning;
    };
    static const Row kRows[] = {
        {IDI_TRAY_RUNNING, IDI_TRAY_RUNNING_ERROR, IDI_TRAY_RUNNING_WARNING},
        {IDI_TRAY_STOPPED, IDI_TRAY_STOPPED_ERROR, IDI_TRAY_STOPPED_WARNING},
    };
    if (mark == TrayMark::None) return baseImage;
    for (const Row &row : kRows)
        if (row.base == baseImage) return mark == TrayMark::Error ? row.error : row.warning;
    return baseImage;
}

std::string TrayTipText(const std::string &stateText, const TrayUnseen &unseen) {
    if (unseen.count == 0) return stateText;
    std::string tip =
        stateText + "\n" +
        Text(unseen.count == 1 ? IDS_TIP_NEW_MESSAGE : IDS_TIP_NEW_MESSAGES, {std::to_string(unseen.count)});
    // The alarm goes last, so clipping shortens it first.
    if (!unseen.newestAlarm.empty()) tip += "\n" + unseen.newestAlarm;
    return tip;
}
