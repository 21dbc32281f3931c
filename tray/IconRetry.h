// When a refused tray icon is tried again. At logon the shell's taskbar may
// not exist yet, and a busy shell can time out an add; a tray that gave up at
// once would leave the user without alerts and watchdog until the next logon.
#pragma once

#include <cstdint>

// A shell that is only busy sends no TaskbarCreated: the icon is tried again
// on a timer too.
constexpr std::uint32_t kIconAddRetryMs = 2000;
// After this long without an icon the program ends: no shell is coming.
constexpr std::uint32_t kIconAddLimitMs = 5 * 60 * 1000;
