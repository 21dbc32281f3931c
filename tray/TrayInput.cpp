#include "tray/TrayInput.h"

namespace {

// Tick counts wrap after 49.7 days; the difference stays right across it.
bool Within(bool seen, std::uint32_t since, std::uint32_t now, std::uint32_t windowMs) {
    return seen && now - since <= windowMs;
}

}  // namespace

TrayAction DecideTrayAction(unsigned notification, std::uint32_t now, std::uint32_t echoMs, bool alarmUnseen,
                            TrayInputMemory &memory) {
    switch (notification) {
        case kTrayRightButtonUp:
            memory.rightButtonSeen = true;
            memory.rightButtonAt = now;
            // With the keyboard version the WM_CONTEXTMENU that follows opens
            // it: one right click, one menu.
            return memory.keyboardVersion ? TrayAction::None : TrayAction::ShowMenu;
        case kTrayContextMenu:
            // Right after a right release it is the mouse's; otherwise Shift+F10
            // or the menu key asked.
            if (Within(memory.rightButtonSeen, memory.rightButtonAt, now, echoMs)) {
                memory.rightButtonSeen = false;
                return TrayAction::ShowMenu;
            }
            return TrayAction::ShowMenuAtIcon;
        case kTrayLeftDoubleClick:
            memory.leftButtonSeen = true;
            memory.leftButtonAt = now;
            return TrayAction::RunDefaultEntry;
        case kTrayLeftButtonUp:
            memory.leftButtonSeen = true;
            memory.leftButtonAt = now;
            // What the last popup said is not what the user missed.
            return alarmUnseen ? TrayAction::OpenRecentMessages : TrayAction::ReshowAlert;
        case kTraySelect:
            // Right after a left click it only repeats the click.
            if (Within(memory.leftButtonSeen, memory.leftButtonAt, now, echoMs)) return TrayAction::None;
            [[fallthrough]];
        case kTrayKeySelect:
            // One Enter, however many selects the shell sends for it.
            if (Within(memory.selectSeen, memory.selectAt, now, echoMs)) return TrayAction::None;
            memory.selectSeen = true;
            memory.selectAt = now;
            return TrayAction::RunDefaultEntry;
        default:
            return TrayAction::None;
    }
}

void TrayActionEnded(unsigned notification, TrayAction action, std::uint32_t now, TrayInputMemory &memory) {
    if (action == TrayAction::None) return;
    switch (notification) {
        case kTrayRightButtonUp:
            memory.rightButtonAt = now;
            break;
        case kTrayLeftDoubleClick:
        case kTrayLeftButtonUp:
            memory.leftButtonAt = now;
            break;
        case kTraySelect:
        case kTrayKeySelect:
            memory.selectAt = now;
            break;
        default:
            break;
    }
}
