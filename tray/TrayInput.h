// What a notification from the shell about the icon asks for. Pure.
//
// Once the icon has asked for the shell's keyboard messages (version 3), the
// shell sends WM_CONTEXTMENU for Shift+F10, the menu key and after every
// right button release, NIN_KEYSELECT for Enter and Space, and NIN_SELECT
// when the icon is chosen with the mouse: after every left click, and for
// Enter on an icon the mouse had chosen. Some shells send Enter's
// NIN_KEYSELECT twice, or a NIN_SELECT beside it. Without that version only
// the mouse messages come.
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
    ShowMenu,            // at the cursor: the mouse asked
    ShowMenuAtIcon,      // the keyboard asked: at the icon, focus back to the shell after
    RunDefaultEntry,     // as a double click
    ReshowAlert,         // the last alert, in the popup
    OpenRecentMessages,  // the history window: the user missed an error or a warning
};

// What the icon remembers between notifications.
struct TrayInputMemory {
    bool keyboardVersion = false;  // the shell took version 3
    bool leftButtonSeen = false;
    std::uint32_t leftButtonAt = 0;  // time of the last left release or double click
    bool rightButtonSeen = false;
    std::uint32_t rightButtonAt = 0;  // time of the last right release
    bool selectSeen = false;
    std::uint32_t selectAt = 0;  // time of the last NIN_SELECT or NIN_KEYSELECT that ran the default
};

// Decides one notification handled at time `now` (the tick count when it is
// handled: the shell sends its notifications, and a sent message carries no
// time of its own); `echoMs` (the system's double-click time) tells a
// notification that repeats the one before from a new request.
// `alarmUnseen`: an error or a warning arrived that the user has not seen.
TrayAction DecideTrayAction(unsigned notification, std::uint32_t now, std::uint32_t echoMs, bool alarmUnseen,
                            TrayInputMemory &memory);

// Called once the action that `notification` asked for has returned, at time
// `now`: its echoes are measured from there, so that the shell's repeats of
// an Enter, queued while the default entry held the thread, stay echoes.
void TrayActionEnded(unsigned notification, TrayAction action, std::uint32_t now, TrayInputMemory &memory);
