#include "tray/TrayText.h"

std::string ClipTrayTip(const std::string &text) {
    return text.size() < kTrayTipField ? text : text.substr(0, kTrayTipField - 1);
}
