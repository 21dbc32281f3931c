#include "tests/e2e/TrayMenu.h"

#include <algorithm>
#include <cstdlib>

namespace harness {

namespace {

int Brightness(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF); }

// Right of every window the tests open, above the popups' corner.
const int kMenuPointX = 700, kMenuPointY = 100;

}  // namespace

std::vector<MenuLine> ReadTrayMenu(const RunningTray &t, DWORD timeoutMs) {
    std::vector<MenuLine> lines;
    // The menu opens at the pointer, wherever an earlier program left it. On
    // a display without a window manager, Wine's menu over another top-level
    // window (the history window opens at the top left) stays black in a
    // screenshot: open it where no window of the tests stands.
    if (!SetCursorPos(kMenuPointX, kMenuPointY)) return lines;
    // A right click as the shell reports it to an icon of its version 3.
    if (!PostTrayNotify(t.tray, 130, WM_RBUTTONUP) || !PostTrayNotify(t.tray, 130, WM_CONTEXTMENU))
        return lines;
    HWND menu = WaitForWindow(
        t.process.Id(), [](DWORD id) { return FindVisibleWindowOf(id, "#32768"); }, timeoutMs);
    if (menu == nullptr) return lines;
    Sleep(200);  // drawn once it shows
    RECT r = {};
    GetWindowRect(menu, &r);
    Screenshot shot = Screenshot::Take();
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    WaitFor([&] { return !IsWindow(menu) || !IsWindowVisible(menu); }, 5000);
    if (!shot.Valid()) return lines;

    const int left = r.left + 3, right = r.right - 3;
    const std::uint32_t background = shot.Pixel(left, r.top + 3);
    bool inLine = false;
    for (int y = r.top + 3; y < r.bottom - 3; ++y) {
        int first = right, last = left - 1;
        std::uint32_t darkest = 0xFFFFFF;
        for (int x = left; x < right; ++x) {
            const std::uint32_t pixel = shot.Pixel(x, y);
            if (pixel == background) continue;
            first = std::min(first, x);
            last = std::max(last, x);
            if (Brightness(pixel) < Brightness(darkest)) darkest = pixel;
        }
        const bool ink = last >= first;
        const bool separator = ink && last - first > (right - left) * 8 / 10;
        if (!ink || separator) {
            inLine = false;
            continue;
        }
        if (!inLine) lines.push_back(MenuLine{0, 0xFFFFFF});
        inLine = true;
        MenuLine &line = lines.back();
        line.width = std::max(line.width, last - first + 1);
        if (Brightness(darkest) < Brightness(line.darkest)) line.darkest = darkest;
    }
    // A pixel or two apart from the text (a descender's tip) is no line.
    lines.erase(
        std::remove_if(lines.begin(), lines.end(), [](const MenuLine &line) { return line.width < 3; }),
        lines.end());
    return lines;
}

int InkWidth(const std::string &label) {
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const int width = 400, height = 40;
    BITMAPINFO info = TopDownRgb32(width, height);
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HFONT font = CreateFontIndirectA(&metrics.lfMenuFont);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 10, 5, label.c_str(), static_cast<int>(label.size()));
    GdiFlush();
    int first = width, last = -1;
    const auto *pixels = static_cast<const std::uint32_t *>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return last - first + 1;
}

::testing::AssertionResult ReadsAmong(const MenuLine &line, const std::string &label,
                                      const std::vector<std::string> &others) {
    const int expected = InkWidth(label);
    for (const std::string &other : others) {
        if (other != label && std::abs(InkWidth(other) - expected) < 3)
            return ::testing::AssertionFailure()
                   << "\"" << label << "\" and \"" << other << "\" are too alike";
    }
    if (std::abs(line.width - expected) <= 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "line " << line.width << " px wide; \"" << label << "\" is " << expected << " px";
}

}  // namespace harness
