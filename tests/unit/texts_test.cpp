// The program's texts: the pattern filling, and every text number checked in
// each language's string table, menus and button rows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "alerts/HistoryWnd.h"
#include "alerts/MessageRecorder.h"
#include "alerts/PopupLayout.h"
#include "core/Texts.h"
#include "res/resource.h"
#include "tests/unit/TestWindows.h"
#include "win/App.h"
#include "win/Dpi.h"

namespace {

// The unit tests read the texts from the resources linked into them, as the
// program does once it starts.
const bool kTextsFromResources = (UseTextSource(&win::LoadResourceString), true);

TEST(TextPatternTest, FillsPlaceholdersInTheirOwnOrder) {
    struct Case {
        const char *pattern;
        std::vector<std::string> args;
        const char *expected;
    };
    const Case cases[] = {
        {"Start %1", {"Ostrafell"}, "Start Ostrafell"},
        {"%2 before %1", {"one", "two"}, "two before one"},
        {"%1 and %1", {"x"}, "x and x"},
        {"100%% sure", {}, "100% sure"},
        // What is filled in is not read again.
        {"[%1]", {"%2"}, "[%2]"},
        {"%3 missing", {"a"}, " missing"},
        {"ends with %", {}, "ends with %"},
        {"%0 stays", {"a"}, "%0 stays"},
    };
    for (const Case &c : cases) EXPECT_EQ(FillTextPattern(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(TextPatternTest, ListsPlaceholdersInOrder) {
    EXPECT_EQ(TextPlaceholders("%2 %1 %% %1"), (std::vector<int>{2, 1, 1}));
    EXPECT_TRUE(TextPlaceholders("100%% sure").empty());
}

TEST(TextPatternTest, AMissingTextIsNeverEmpty) { EXPECT_EQ(TextPattern(IDS_LAST_TEXT + 1), "#308"); }

// The languages the program has, as its resource script declares them.
struct Language {
    const char *name;
    LANGID id;
};
const Language kLanguages[] = {
    {"English", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)},
    {"German", MAKELANGID(LANG_GERMAN, SUBLANG_NEUTRAL)},
    {"French", MAKELANGID(LANG_FRENCH, SUBLANG_NEUTRAL)},
};

// One string of one language's table, read from the table itself: the
// loader's own choice would fall back to another language where one lacks it.
bool ReadString(LANGID language, unsigned id, std::wstring &text) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC block = FindResourceExW(module, reinterpret_cast<LPCWSTR>(RT_STRING), MAKEINTRESOURCEW(id / 16 + 1),
                                  language);
    if (block == nullptr) return false;
    const WORD *entry = static_cast<const WORD *>(LockResource(LoadResource(module, block)));
    if (entry == nullptr) return false;
    for (unsigned i = 0; i < id % 16; ++i) entry += 1 + *entry;
    if (*entry == 0) return false;
    text.assign(reinterpret_cast<const wchar_t *>(entry + 1), *entry);
    return true;
}

std::string Utf8(const std::wstring &text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string converted(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &converted[0], bytes,
                            nullptr, nullptr);
    return converted;
}

// The accelerator letters of a group of labels, lower case; "&&" is a plain
// ampersand. A label whose '&' stands before no letter answers '?'.
std::vector<wchar_t> Accelerators(const std::vector<std::wstring> &labels) {
    std::vector<wchar_t> letters;
    for (const std::wstring &label : labels) {
        for (size_t i = 0; i + 1 < label.size(); ++i) {
            if (label[i] != L'&') continue;
            if (label[i + 1] == L'&') {
                ++i;
                continue;
            }
            const wchar_t letter = label[i + 1];
            letters.push_back(IsCharAlphaW(letter)
                                  ? static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(
                                        CharLowerW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(letter)))))
                                  : L'?');
            break;
        }
    }
    return letters;
}

// Where two labels of one group share an accelerator, or one has none that
// its English label has: "" when none.
std::string AcceleratorFault(const std::vector<std::wstring> &labels, size_t expectedCount) {
    const std::vector<wchar_t> letters = Accelerators(labels);
    if (letters.size() != expectedCount)
        return std::to_string(letters.size()) + " accelerators, English has " + std::to_string(expectedCount);
    std::set<wchar_t> seen;
    for (wchar_t letter : letters) {
        if (letter == L'?') return "an accelerator on no letter";
        if (!seen.insert(letter).second)
            return "the accelerator '" + Utf8(std::wstring(1, letter)) + "' twice";
    }
    return "";
}

// One menu of a language: the labels and command numbers of its items, a
// popup's items after its own label.
struct MenuItems {
    std::vector<std::wstring> labels;
    std::vector<UINT> commands;
    bool found = false;
};

void CollectItems(HMENU menu, MenuItems &items) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t label[256] = {};
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
        info.dwTypeData = label;
        info.cch = 255;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        if (info.fType & MFT_SEPARATOR) {
            items.commands.push_back(0);
            continue;
        }
        items.labels.push_back(label);
        items.commands.push_back(info.hSubMenu != nullptr ? 0xFFFF : info.wID);
    }
}

// The items of menu `id`'s top level and of its first popup, each a group of
// its own (a popup's accelerators are apart from its bar's).
std::vector<MenuItems> ReadMenu(LANGID language, unsigned id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceExW(module, reinterpret_cast<LPCWSTR>(RT_MENU), MAKEINTRESOURCEW(id), language);
    std::vector<MenuItems> groups(2);
    if (found == nullptr) return groups;
    HMENU menu = LoadMenuIndirectW(LockResource(LoadResource(module, found)));
    if (menu == nullptr) return groups;
    CollectItems(menu, groups[0]);
    if (HMENU popup = GetSubMenu(menu, 0)) CollectItems(popup, groups[1]);
    groups[0].found = groups[1].found = true;
    DestroyMenu(menu);
    return groups;
}

TEST(TextTableTest, EveryTextIsInEveryLanguageWithTheSamePlaceholders) {
    std::vector<unsigned> ids = {IDR_MAINFRAME, IDS_APP_TITLE};
    for (unsigned id = IDS_FIRST_TEXT; id <= IDS_LAST_TEXT; ++id) {
        std::wstring english;
        if (ReadString(kLanguages[0].id, id, english)) ids.push_back(id);
    }
    EXPECT_EQ(ids.size(), 63u) << "the texts of res/resource.h, and the two titles";
    for (unsigned id : ids) {
        std::wstring english;
        ASSERT_TRUE(ReadString(kLanguages[0].id, id, english)) << id;
        for (const Language &language : kLanguages) {
            std::wstring text;
            if (!ReadString(language.id, id, text)) {
                ADD_FAILURE() << language.name << " has no text " << id;
                continue;
            }
            EXPECT_EQ(TextPlaceholders(Utf8(text)), TextPlaceholders(Utf8(english)))
                << language.name << " text " << id << ": " << Utf8(text);
        }
    }
    // Nothing beyond English's numbers: a text only a translation has is a
    // number English lost.
    for (const Language &language : kLanguages) {
        for (unsigned id = IDS_FIRST_TEXT; id <= IDS_LAST_TEXT; ++id) {
            std::wstring english, text;
            if (!ReadString(language.id, id, text)) continue;
            EXPECT_TRUE(ReadString(kLanguages[0].id, id, english)) << language.name << " alone has " << id;
        }
    }
    // A language the program lacks has no table of its own: the reading
    // above does not fall back.
    std::wstring spanish;
    EXPECT_FALSE(ReadString(MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH), IDS_MENU_START, spanish));
}

TEST(TextTableTest, MenusAndButtonRowsKeepOneAcceleratorPerLetter) {
    const unsigned kMenus[] = {IDR_TRAYMENU, IDR_MAINFRAME};
    for (unsigned id : kMenus) {
        const std::vector<MenuItems> english = ReadMenu(kLanguages[0].id, id);
        ASSERT_TRUE(english[0].found) << id;
        for (const Language &language : kLanguages) {
            const std::vector<MenuItems> menu = ReadMenu(language.id, id);
            ASSERT_TRUE(menu[0].found) << language.name << " has no menu " << id;
            for (size_t level = 0; level < menu.size(); ++level) {
                EXPECT_EQ(menu[level].commands, english[level].commands)
                    << language.name << " menu " << id << ": the same items in the same order";
                if (id == IDR_TRAYMENU && level == 0) continue;  // its bar only carries the popup
                EXPECT_EQ(AcceleratorFault(menu[level].labels, Accelerators(english[level].labels).size()),
                          "")
                    << language.name << " menu " << id;
            }
        }
    }
    // The History window's buttons are one row.
    for (const Language &language : kLanguages) {
        std::vector<std::wstring> row(2);
        ASSERT_TRUE(ReadString(language.id, IDS_HISTORY_COPY, row[0]));
        ASSERT_TRUE(ReadString(language.id, IDS_HISTORY_CLEAR, row[1]));
        EXPECT_EQ(AcceleratorFault(row, 2), "") << language.name << " History buttons";
    }
}

TEST(TextTableTest, AcceleratorsAreFoundAsTheMenuShowsThem) {
    EXPECT_EQ(Accelerators({L"&About", L"S&top", L"R&&D", L"Fish && &Chips", L"&1"}),
              (std::vector<wchar_t>{L'a', L't', L'c', L'?'}));
    EXPECT_EQ(AcceleratorFault({L"&Copy", L"&clear"}, 2), "the accelerator 'c' twice");
    EXPECT_EQ(AcceleratorFault({L"&Copy", L"Clear"}, 2), "1 accelerators, English has 2");
    EXPECT_EQ(AcceleratorFault({L"&Copy", L"C&lear"}, 2), "");
}

std::wstring Wide(const std::string &utf8) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), &text[0], length);
    return text;
}

// A language's text `id` filled in.
std::wstring Filled(LANGID language, unsigned id, const std::vector<std::string> &args) {
    std::wstring pattern;
    if (!ReadString(language, id, pattern)) return L"<no text>";
    return Wide(FillTextPattern(Utf8(pattern), args));
}

// The size `text` takes in `font`, broken into lines no wider than `width`
// (a word wider than that stands out past it).
SIZE Measure(HFONT font, const std::wstring &text, int width, UINT format) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r = {0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

const int kFitDpis[] = {96, 144};

// The popup's own texts, with the longest product name the branding tests
// use and a two-digit count, in the popup's message font at each DPI: laid
// out as the popup lays them out, every line stays inside the body.
TEST(TextFitTest, ThePopupsTextsFitItsBodyInEveryLanguage) {
    NONCLIENTMETRICSW system = {};
    system.cbSize = sizeof system;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof system, &system, 0));
    for (int dpi : kFitDpis) {
        const PopupMetrics metrics = PopupMetricsForDpi(dpi);
        LOGFONTW message = system.lfStatusFont;
        message.lfHeight = ScaleFontHeight(message.lfHeight, win::SystemDpi(), dpi);
        HFONT font = CreateFontIndirectW(&message);
        ASSERT_NE(font, nullptr);
        for (const Language &language : kLanguages) {
            const std::wstring texts[] = {
                Filled(language.id, IDS_STARTUP_NOTICE, {"Ostrafell Enterprise"}),
                Filled(language.id, IDS_MORE_MESSAGE, {"1"}),
                Filled(language.id, IDS_MORE_MESSAGES, {"99"}),
            };
            for (const std::wstring &text : texts) {
                SCOPED_TRACE(std::string(language.name) + " at " + std::to_string(dpi) +
                             " DPI: " + Utf8(text));
                const std::wstring shown = Wide(FormatPopupText(Utf8(text)));
                const SIZE size = Measure(font, shown, metrics.bodyText.Width(), DT_WORDBREAK | DT_NOPREFIX);
                EXPECT_LE(size.cx, metrics.bodyText.Width());
                EXPECT_LE(size.cy, metrics.bodyText.Height());
            }
        }
        DeleteObject(font);
    }
}

// The History window's buttons, given each language's labels, at each DPI:
// a label with its accelerator and the button's edges fits the button.
TEST(TextFitTest, TheHistoryButtonsShowTheirWholeLabelInEveryLanguage) {
    testwin::TestApp app;
    messageRecorder.Clear();
    historyWindow.Open();
    const HWND window = historyWindow.Handle();
    ASSERT_NE(window, nullptr);
    const int edges = 2 * (GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXFOCUSBORDER) + 2);
    for (int dpi : kFitDpis) {
        RECT suggested = {40, 30, 40 + 560 * dpi / 96, 30 + 300 * dpi / 96};
        SendMessageW(window, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        for (int id : {static_cast<int>(kHistoryCopy), static_cast<int>(kHistoryClear)}) {
            HWND button = GetDlgItem(window, id);
            RECT client = {};
            GetClientRect(button, &client);
            HFONT font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
            for (const Language &language : kLanguages) {
                std::wstring label;
                ASSERT_TRUE(ReadString(language.id, id == kHistoryCopy ? IDS_HISTORY_COPY : IDS_HISTORY_CLEAR,
                                       label));
                SCOPED_TRACE(std::string(language.name) + " at " + std::to_string(dpi) +
                             " DPI: " + Utf8(label));
                const SIZE size = Measure(font, label, 10000, DT_SINGLELINE);
                EXPECT_LE(size.cx + edges, client.right);
                EXPECT_LE(size.cy + 4, client.bottom);
            }
        }
    }
    historyWindow.Destroy();
}

// A dialog made only to be measured.
INT_PTR CALLBACK LeaveToTheDialogManager(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The About box's caption, in each language, in the caption font at each
// DPI, leaves room for the close button and the window's icon.
TEST(TextFitTest, TheAboutBoxShowsItsWholeCaptionInEveryLanguage) {
    NONCLIENTMETRICSW system = {};
    system.cbSize = sizeof system;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof system, &system, 0));
    HMODULE module = GetModuleHandleW(nullptr);
    for (const Language &language : kLanguages) {
        HRSRC found = FindResourceExW(module, reinterpret_cast<LPCWSTR>(RT_DIALOG),
                                      MAKEINTRESOURCEW(IDD_ABOUTBOX), language.id);
        ASSERT_NE(found, nullptr) << language.name;
        const auto *dialog = static_cast<const DLGTEMPLATE *>(LockResource(LoadResource(module, found)));
        HWND box = CreateDialogIndirectParamW(module, dialog, nullptr, LeaveToTheDialogManager, 0);
        ASSERT_NE(box, nullptr) << language.name;
        wchar_t caption[128] = {};
        GetWindowTextW(box, caption, 128);
        RECT frame = {};
        GetWindowRect(box, &frame);
        DestroyWindow(box);
        for (int dpi : kFitDpis) {
            SCOPED_TRACE(std::string(language.name) + " at " + std::to_string(dpi) +
                         " DPI: " + Utf8(caption));
            LOGFONTW captionFont = system.lfCaptionFont;
            captionFont.lfHeight = ScaleFontHeight(captionFont.lfHeight, win::SystemDpi(), dpi);
            HFONT font = CreateFontIndirectW(&captionFont);
            const SIZE size = Measure(font, caption, 10000, DT_SINGLELINE | DT_NOPREFIX);
            DeleteObject(font);
            // The box keeps its size in dialog units, which grow with the DPI.
            const int width = (frame.right - frame.left) * dpi / 96;
            const int buttonsAndIcon =
                (GetSystemMetrics(SM_CXSIZE) + GetSystemMetrics(SM_CXSMICON) + 16) * dpi / 96;
            EXPECT_LE(size.cx + buttonsAndIcon, width);
        }
    }
}

}  // namespace
