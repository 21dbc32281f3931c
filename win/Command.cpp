#include "win/Command.h"

namespace win {

void CmdUI::Enable(bool on) {
    enabled_ = on;
    if (menu_ != nullptr) EnableMenuItem(menu_, position_, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
}

void CmdUI::SetText(const std::string &text) {
    text_ = text;
    if (menu_ == nullptr) return;
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = const_cast<char *>(text_.c_str());
    SetMenuItemInfoA(menu_, position_, TRUE, &info);
}

}  // namespace win
