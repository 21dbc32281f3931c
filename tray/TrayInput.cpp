#include "tray/TrayInput.h"

namespace {

// Tick counts wrap after 49.7 days; the difference stays right across it.
bool Within(std::uint32_t since, std::uint32_t now, std::uint32_t windowMs) {
    return now - since <= windowMs;
}

}  // namespace

TrayAction DecideTrayAction(unsigned notification, std::uint32_t now, std::uint32_t echoMs,
                            TrayInputMemory &memory) {
    switch (notification) {
        case kTrayRightButtonUp:
            // With the keyboard version the WM_CONTEXTMENU that follows opens
            // it: one right click, one menu.
            return memory.keyboardVersion ? TrayAction::None : TrayAction::ShowMenu;
        case kTrayContextMenu:
            return TrayAction::ShowMenu;
        case kTrayLeftDoubleClick:
            memory.leftButtonSeen = true;
            memory.leftButtonAt = now;
            return TrayAction::RunDefaultEntry;
        case kTrayLeftButtonUp:
            memory.leftButtonSeen = true;
            memory.leftButtonAt = now;
            return TrayAction::ReshowAlert;
        case kTraySelect:
            // Right after a left click it only repeats the click.
            if (memory.leftButtonSeen && Within(memory.leftButtonAt, now, echoMs)) return TrayAction::None;
            return TrayAction::RunDefaultEntry;
        case kTrayKeySelect:
            if (memory.keySelectSeen && Within(memory.keySelectAt, now, echoMs)) return TrayAction::None;
            memory.keySelectSeen = true;
            memory.keySelectAt = now;
            return TrayAction::RunDefaultEntry;
        default:
            return TrayAction::None;
    }
}
