// What a notification from the shell about the icon asks for. Pure.
//
// Once the icon has asked for the shell's keyboard messages (version 3), the
// shell sends WM_CONTEXTMENU for Shift+F10, the menu key and after every
// right button release, NIN_KEYSELECT for Enter and Space, and NIN_SELECT
// when the icon is chosen with the mouse: after every left click, and for
// Enter on an icon the mouse had chosen. Some shells send Enter's
// NIN_KEYSELECT twice. Without that version only the mouse messages come.
#pragma once

#include <cstdint>

// The shell's notification codes (the low word of lParam).
constexpr unsigned kTrayContextMenu = 0x007B;      // WM_CONTEXTMENU
constexpr unsigned kTrayLeftButtonUp = 0x0202;     // WM_LBUTTONUP
constexpr unsigned kTrayLeftDoubleClick = 0x0203;  // WM_LBUTTONDBLCLK
constexpr unsigned kTrayRightButtonUp = 0x0205;    // WM_RBUTTONUP
constexpr unsigned kTraySelect = 0x0400;           // NIN_SELECT
constexpr unsigned kTrayKeySelect = 0x0401;        // NIN_KEYSELECT

enum class TrayAction {
    None,
    ShowMenu,
    RunDefaultEntry,  // as a double click
    ReshowAlert,      // the last alert, in the popup
};

// What the icon remembers between notifications.
struct TrayInputMemory {
    bool keyboardVersion = false;  // the shell took version 3
    bool leftButtonSeen = false;
    std::uint32_t leftButtonAt = 0;  // tick of the last left release or double click
    bool keySelectSeen = false;
    std::uint32_t keySelectAt = 0;  // tick of the last NIN_KEYSELECT that ran the default
};

// Decides one notification arriving at tick `now`; `echoMs` (the system's
// double-click time) tells a notification that repeats the one before from
// a new request.
TrayAction DecideTrayAction(unsigned notification, std::uint32_t now, std::uint32_t echoMs,
                            TrayInputMemory &memory);
