/*
 * Reads the dots per inch of the whole screen or of one monitor. MonitorDpi asks the system's
 * per-monitor function and falls back to SystemDpi when that function is missing, fails or gives
 * 0.
 */
#include "win/Dpi.h"

#include "win/SystemLibrary.h"

namespace win {

namespace {

// GetDpiForMonitor of shcore.dll, which older systems lack: looked up once.
using GetDpiForMonitorProc = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

GetDpiForMonitorProc MonitorDpiFunction() {
    // The first call does the lookup and its outcome is kept, null included, so a system without
    // the function is not searched again.
    static const GetDpiForMonitorProc function = [] {
        HMODULE shcore = LoadSystemLibrary("shcore.dll");  // kept for the process
        return shcore == nullptr ? nullptr
                                 : reinterpret_cast<GetDpiForMonitorProc>(reinterpret_cast<void (*)()>(
                                       GetProcAddress(shcore, "GetDpiForMonitor")));
    }();
    return function;
}

}  // namespace

int SystemDpi() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return 96;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int MonitorDpi(const RECT &area) {
    GetDpiForMonitorProc getDpi = MonitorDpiFunction();
    if (getDpi != nullptr) {
        UINT x = 0;
        UINT y = 0;
        // An area that touches no monitor counts as being on the primary one.
        if (SUCCEEDED(getDpi(MonitorFromRect(&area, MONITOR_DEFAULTTOPRIMARY), kEffectiveDpi, &x, &y)) &&
            y > 0)
            return static_cast<int>(y);
    }
    return SystemDpi();
}

}  // namespace win
