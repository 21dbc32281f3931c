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

enum class IconAddStep { TryAgain, GiveUp };

// `waitedMs` since the first try, as the tick count's difference (which
// wraps correctly). Pure.
inline IconAddStep NextIconAddStep(std::uint32_t waitedMs, std::uint32_t limitMs) {
    return waitedMs < limitMs ? IconAddStep::TryAgain : IconAddStep::GiveUp;
}
