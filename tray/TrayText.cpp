#include "tray/TrayText.h"

#include "core/Texts.h"
#include "res/resource.h"

std::string ClipTrayTip(const std::string &text, LeadByteTest isLeadByte) {
    std::size_t kept = 0;
    while (kept < text.size()) {
        const bool pair = isLeadByte != nullptr && kept + 1 < text.size() &&
                          isLeadByte(static_cast<unsigned char>(text[kept]));
        const std::size_t next = kept + (pair ? 2 : 1);
        if (next > kTrayTipField - 1) break;
        kept = next;
    }
    return text.substr(0, kept);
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
    if (!unseen.newestAlarm.empty()) tip += "\n" + unseen.newestAlarm;
    return tip;
}
