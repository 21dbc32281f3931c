/*
 * Writes what an update handler decides about a command, its label and its enabled state, into the
 * command's menu entry.
 */
#include "win/Command.h"

namespace win {

void CmdUI::Enable(bool on) {
    enabled_ = on;
    if (menu_ != nullptr) EnableMenuItem(menu_, position_, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
}

// The record as Windows 95 and NT 4.0 know it: it ends before hbmpItem.
static_assert(sizeof(void *) != 4 || kLegacyMenuItemInfoSize == 44, "32-bit record size");
// Five 4-byte fields and 4 bytes of padding make 24, five 8-byte fields 64, cch and its padding
// 72.
static_assert(sizeof(void *) != 8 || kLegacyMenuItemInfoSize == 72, "64-bit record size");

MENUITEMINFOA MenuLabelRecord(const std::string &text) {
    MENUITEMINFOA info = {};
    info.cbSize = kLegacyMenuItemInfoSize;
    info.fMask = MIIM_TYPE;
    info.fType = MFT_STRING;
    info.dwTypeData = const_cast<char *>(text.c_str());
    info.cch = static_cast<UINT>(text.size());
    return info;
}

void CmdUI::SetText(const std::string &text) {
    text_ = text;
    if (menu_ == nullptr) return;
    // The record points into text_, the member, which outlives the call.
    MENUITEMINFOA info = MenuLabelRecord(text_);
    SetMenuItemInfoA(menu_, position_, TRUE, &info);
}

}  // namespace win
