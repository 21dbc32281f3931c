// The screen's dots per inch, for windows that scale themselves.
#pragma once

#include <windows.h>

namespace win {

// The DPI the system's metrics and fonts are given in (LOGPIXELSY of the
// screen); 96 when it cannot be read.
int SystemDpi();

// The DPI of the monitor that holds most of `area`: its own where the system
// tells it (Windows 8.1 and later, to a program that declares per-monitor
// awareness), otherwise SystemDpi().
int MonitorDpi(const RECT &area);

}  // namespace win
