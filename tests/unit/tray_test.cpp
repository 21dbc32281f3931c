// The tray icon in this process, against the shell of the virtual display.
#include <gtest/gtest.h>

#include <thread>

#include "alerts/HistoryWnd.h"
#include "alerts/MessageRecorder.h"
#include "alerts/MsgWnd.h"
#include "app/AlertWiring.h"
#include "tests/harness/Harness.h"
#include "tests/unit/TestWindows.h"
#include "tray/SystemTray.h"
#include "tray/TrayInput.h"
#include "tray/TrayText.h"

using testwin::PumpUntil;

namespace {

HICON RunningIcon() { return LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_TRAY_RUNNING)); }

// Shared resource icons: one handle per icon for the whole process.
HICON SharedIcon(UINT id) {
    return static_cast<HICON>(LoadImageA(win::ResourceInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0,
                                         LR_DEFAULTSIZE | LR_SHARED));
}

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr));
        app.SetMainFrame(&frame);
    }
    void TearDown() override {
        messageRecorder.SetUnseenWatcher(nullptr, 0);
        historyWindow.Destroy();
        messageRecorder.Clear();
        app.SetMainFrame(nullptr);
        tray.RemoveFromTray();
    }
    void AddIcon() {
        ASSERT_TRUE(tray.AddToTray(WM_TRAYICON_NOTIFY, "tip", RunningIcon(), IDR_TRAYMENU));
        ASSERT_TRUE(tray.ChooseDefaultMenuItem(3, TRUE));
    }
    LRESULT Notify(WPARAM id, UINT mouse) { return tray.Send(WM_TRAYICON_NOTIFY, id, mouse); }

    testwin::TestApp app;
    testwin::RecordingFrame frame;
    CSystemTray tray;
};

}  // namespace

TEST(TrayTextTest, TipsAreCutToTheShellsFieldAtAWholeCharacter) {
    struct Case {
        size_t length;
        size_t kept;
    } cases[] = {{0, 0}, {1, 1}, {126, 126}, {127, 127}, {128, 127}, {400, 127}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        EXPECT_EQ(ClipTrayTip(text), std::string(c.kept, 'x'));
    }
    // A two-byte code page: 0x82 starts a character, the byte after it ends it.
    auto lead = [](const std::string &text, size_t at) -> size_t {
        return text[at] == '\x82' && at + 1 < text.size() ? 2 : 1;
    };
    const std::string pair = "\x82\xA0";
    struct CodePageCase {
        std::string text;
        std::string kept;
    } pages[] = {
        {std::string(125, 'a') + pair + "b", std::string(125, 'a') + pair},
        {std::string(126, 'a') + pair, std::string(126, 'a')},
        {std::string(126, 'a') + "\xA0\xA0", std::string(126, 'a') + "\xA0"},
        {pair + pair, pair + pair},
    };
    for (const CodePageCase &c : pages) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(ClipTrayTip(c.text, lead), c.kept);
    }
}

// On the UTF-8 code page a character takes up to four bytes, and none of
// them is a lead byte of a two-byte code page: the cut falls before the
// character that would cross the 127th byte.
TEST(TrayTextTest, TipsOnTheUtf8CodePageAreCutAtAWholeCharacter) {
    const std::string two = "\xC3\xA9";           // e with an acute accent
    const std::string three = "\xE2\x82\xAC";     // the euro sign
    const std::string four = "\xF0\x9F\x94\x94";  // a bell
    struct Case {
        const char *what;
        std::string text;
        std::string kept;
    } cases[] = {
        {"two bytes across the mark", std::string(126, 'a') + two, std::string(126, 'a')},
        {"two bytes up to the mark", std::string(125, 'a') + two + "b", std::string(125, 'a') + two},
        {"three bytes across the mark", std::string(125, 'a') + three, std::string(125, 'a')},
        {"three bytes up to the mark", std::string(124, 'a') + three + "b", std::string(124, 'a') + three},
        {"four bytes across the mark", std::string(124, 'a') + four, std::string(124, 'a')},
        {"four bytes up to the mark", std::string(123, 'a') + four + "b", std::string(123, 'a') + four},
        {"short texts stay whole", two + three + four, two + three + four},
        // Broken sequences are cut byte by byte: no byte is lost before the mark.
        {"a lead byte without its continuation", std::string(125, 'a') + "\xE2" + "bc",
         std::string(125, 'a') + "\xE2" + "b"},
        {"a lone continuation byte", std::string(126, 'a') + "\x82\x82", std::string(126, 'a') + "\x82"},
        {"a sequence cut short by the end", std::string(125, 'a') + "\xF0\x9F",
         std::string(125, 'a') + "\xF0\x9F"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClipTrayTip(c.text, Utf8CharacterLength), c.kept);
    }
    struct LengthCase {
        std::string text;
        size_t length;
    } lengths[] = {
        {"a", 1},
        {two, 2},
        {three, 3},
        {four, 4},
        {"\xC0\x80", 1},
        {"\xF5\x80\x80\x80", 1},
        {"\x80", 1},
        {"\xC3", 1},
        {"\xC3"
         "a",
         1},
    };
    for (const LengthCase &c : lengths) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utf8CharacterLength(c.text, 0), c.length);
    }
}

TEST(TrayTextTest, TheTipNamesWhatWasMissed) {
    struct Case {
        TrayUnseen unseen;
        const char *tip;
    } cases[] = {
        {{TrayMark::None, 0, ""}, "Brimvault is Running."},
        {{TrayMark::None, 1, ""}, "Brimvault is Running.\n1 new message"},
        {{TrayMark::Error, 3, "09:15:02 ERROR: Backup failed"},
         "Brimvault is Running.\n3 new messages\n09:15:02 ERROR: Backup failed"},
    };
    for (const Case &c : cases) EXPECT_EQ(TrayTipText("Brimvault is Running.", c.unseen), c.tip);
}

TEST(TrayTextTest, MarkedImagesKeepRunningAndStopped) {
    struct Case {
        unsigned base;
        TrayMark mark;
        unsigned image;
    } cases[] = {
        {IDI_TRAY_RUNNING, TrayMark::None, IDI_TRAY_RUNNING},
        {IDI_TRAY_RUNNING, TrayMark::Error, IDI_TRAY_RUNNING_ERROR},
        {IDI_TRAY_RUNNING, TrayMark::Warning, IDI_TRAY_RUNNING_WARNING},
        {IDI_TRAY_STOPPED, TrayMark::None, IDI_TRAY_STOPPED},
        {IDI_TRAY_STOPPED, TrayMark::Error, IDI_TRAY_STOPPED_ERROR},
        {IDI_TRAY_STOPPED, TrayMark::Warning, IDI_TRAY_STOPPED_WARNING},
        {IDI_POPUP, TrayMark::Error, IDI_POPUP},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.image);
        EXPECT_EQ(MarkedTrayImage(c.base, c.mark), c.image);
    }
}

TEST_F(TrayTest, ChangesBeforeTheIconIsAddedDoNothing) {
    EXPECT_FALSE(tray.ChangeTip("early"));
    EXPECT_FALSE(tray.ChangeIcon(IDI_TRAY_STOPPED));
    NOTIFYICONDATAA data = tray.TrayData();
    EXPECT_EQ(data.szTip[0], '\0');
    EXPECT_EQ(data.hIcon, nullptr);
    EXPECT_FALSE(tray.IconAdded());
}

TEST_F(TrayTest, AddedIconTakesTipAndImageChanges) {
    AddIcon();
    NOTIFYICONDATAA data = tray.TrayData();
#ifdef _WIN64
    EXPECT_EQ(data.cbSize, 504u);
#else
    EXPECT_EQ(data.cbSize, 488u);
#endif
    EXPECT_EQ(data.uID, 130u);
    EXPECT_EQ(data.uCallbackMessage, 1034u);
    EXPECT_EQ(data.hWnd, tray.Handle());
    EXPECT_STREQ(data.szTip, "tip");
    RECT rect = {};
    GetWindowRect(tray.Handle(), &rect);
    EXPECT_EQ(rect.right - rect.left, 10);
    EXPECT_FALSE(tray.IsVisible());

    EXPECT_TRUE(tray.ChangeTip(std::string(300, 'a')));
    EXPECT_EQ(std::string(tray.TrayData().szTip), std::string(127, 'a')) << "a long tip is cut, not overrun";
    auto icon = SharedIcon;
    ASSERT_NE(icon(IDI_TRAY_STOPPED), icon(IDI_TRAY_RUNNING));
    EXPECT_TRUE(tray.ChangeIcon(IDI_TRAY_STOPPED));
    EXPECT_EQ(tray.TrayData().hIcon, icon(IDI_TRAY_STOPPED));
    EXPECT_TRUE(tray.ChangeIcon(IDI_TRAY_RUNNING));
    EXPECT_EQ(tray.TrayData().hIcon, icon(IDI_TRAY_RUNNING));
}

TEST_F(TrayTest, NotificationForAnotherIconIsAnsweredZero) {
    AddIcon();
    EXPECT_EQ(Notify(131, WM_RBUTTONUP), 0);
    EXPECT_EQ(Notify(130, WM_MOUSEMOVE), 1);
}

TEST_F(TrayTest, RightClickShowsTheMenuWithTheConsoleEntryAsDefault) {
    AddIcon();
    // As the shell sends it to an icon of the keyboard version.
    tray.Post(WM_TRAYICON_NOTIFY, 130, WM_RBUTTONUP);
    tray.Post(WM_TRAYICON_NOTIFY, 130, WM_CONTEXTMENU);
    ASSERT_TRUE(PumpUntil([&] { return !frame.shownMenu.empty(); }, 5000));
    EXPECT_EQ(frame.shownDefault, 3);
    ASSERT_EQ(frame.shownMenu.size(), 10u);
    EXPECT_EQ(frame.shownMenu[3].text, "Label 32773");
    EXPECT_EQ(frame.shownMenu[9].text, "Label 32785") << "the history entry comes last";
    EXPECT_EQ(frame.shownMenu[0].text, "&About Ostrafell")
        << "About is labelled by the application's handler";
}

TEST_F(TrayTest, DoubleClickRunsTheDefaultEntryUnlessItIsDisabled) {
    AddIcon();
    Notify(130, WM_LBUTTONDBLCLK);
    EXPECT_EQ(frame.executed, std::vector<UINT>{ID_WEB_CONSOLE});
    frame.enabled = false;
    Notify(130, WM_LBUTTONDBLCLK);
    EXPECT_EQ(frame.executed.size(), 1u);
}

TEST_F(TrayTest, LeftClickReshowsTheLastAlertOnly) {
    AddIcon();
    tray.AttachPopup(&alertPopup);
    Notify(130, WM_LBUTTONUP);
    EXPECT_TRUE(alertPopup.IsDone()) << "nothing to show before any alert";

    tray.RememberAlert("ERROR:Disk full");
    Notify(130, WM_LBUTTONUP);
    EXPECT_FALSE(alertPopup.IsDone());
    EXPECT_TRUE(PumpUntil([&] { return alertPopup.GetText() == "\nDisk full"; }, 3000));
    alertPopup.HidePopup();
}

TEST_F(TrayTest, IconReturnsAfterTheTaskbarIsMadeAgain) {
    AddIcon();
    NOTIFYICONDATAA data = tray.TrayData();
    data.uFlags = 0;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    ASSERT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &data));
    tray.Send(RegisterWindowMessageA("TaskbarCreated"));
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &data));
}

TEST(TrayInputTest, EachNotificationAsksForOneAction) {
    const std::uint32_t echo = 500;
    struct Step {
        unsigned notification;
        std::uint32_t at;  // when it is handled
        TrayAction action;
        std::uint32_t ended = 0;  // when its action returned; 0: at once
    };
    struct Case {
        const char *what;
        bool keyboardVersion;
        std::vector<Step> steps;
        bool alarmUnseen = false;
    } cases[] = {
        {"right click, keyboard version",
         true,
         {{WM_RBUTTONUP, 100, TrayAction::None}, {WM_CONTEXTMENU, 101, TrayAction::ShowMenu}}},
        {"Shift+F10 or the menu key", true, {{WM_CONTEXTMENU, 100, TrayAction::ShowMenuAtIcon}}},
        {"right click, then the menu key later",
         true,
         {{WM_RBUTTONUP, 100, TrayAction::None},
          {WM_CONTEXTMENU, 101, TrayAction::ShowMenu},
          {WM_CONTEXTMENU, 300, TrayAction::ShowMenuAtIcon}}},
        {"right click, old shell", false, {{WM_RBUTTONUP, 100, TrayAction::ShowMenu}}},
        {"left click with its select",
         true,
         {{WM_LBUTTONUP, 100, TrayAction::ReshowAlert}, {NIN_SELECT, 102, TrayAction::None}}},
        {"double click with its selects",
         true,
         {{WM_LBUTTONUP, 100, TrayAction::ReshowAlert},
          {NIN_SELECT, 101, TrayAction::None},
          {WM_LBUTTONDBLCLK, 300, TrayAction::RunDefaultEntry},
          {WM_LBUTTONUP, 350, TrayAction::ReshowAlert},
          {NIN_SELECT, 351, TrayAction::None}}},
        {"Enter on an icon the mouse chose",
         true,
         {{WM_LBUTTONUP, 100, TrayAction::ReshowAlert},
          {NIN_SELECT, 101, TrayAction::None},
          {NIN_SELECT, 4000, TrayAction::RunDefaultEntry}}},
        {"Enter sent twice, then again later",
         true,
         {{NIN_KEYSELECT, 100, TrayAction::RunDefaultEntry},
          {NIN_KEYSELECT, 130, TrayAction::None},
          {NIN_KEYSELECT, 2000, TrayAction::RunDefaultEntry}}},
        {"select alone", true, {{NIN_SELECT, 100, TrayAction::RunDefaultEntry}}},
        {"Enter as a select and a key select",
         true,
         {{NIN_SELECT, 100, TrayAction::RunDefaultEntry},
          {NIN_KEYSELECT, 110, TrayAction::None},
          {NIN_KEYSELECT, 3000, TrayAction::RunDefaultEntry},
          {NIN_SELECT, 3010, TrayAction::None}}},
        {"left click with an unseen error or warning",
         true,
         {{WM_LBUTTONUP, 100, TrayAction::OpenRecentMessages},
          {NIN_SELECT, 101, TrayAction::None},
          {WM_LBUTTONDBLCLK, 300, TrayAction::RunDefaultEntry}},
         true},
        {"a click across the tick count's wrap",
         true,
         {{WM_LBUTTONUP, 0xFFFFFF00u, TrayAction::ReshowAlert}, {NIN_SELECT, 0x10, TrayAction::None}}},
        {"Enter whose default entry held the thread, its echoes handled after",
         true,
         {{NIN_KEYSELECT, 100, TrayAction::RunDefaultEntry, 2100},
          {NIN_KEYSELECT, 2150, TrayAction::None},
          {NIN_SELECT, 2200, TrayAction::None},
          {NIN_KEYSELECT, 3000, TrayAction::RunDefaultEntry}}},
        {"double click whose default entry held the thread",
         true,
         {{WM_LBUTTONDBLCLK, 100, TrayAction::RunDefaultEntry, 2100}, {NIN_SELECT, 2200, TrayAction::None}}},
        {"right click whose menu held the thread, old shell",
         false,
         {{WM_RBUTTONUP, 100, TrayAction::ShowMenu, 5000}, {WM_CONTEXTMENU, 5100, TrayAction::ShowMenu}}},
        {"mouse moves and other buttons",
         true,
         {{WM_MOUSEMOVE, 100, TrayAction::None}, {WM_RBUTTONDOWN, 101, TrayAction::None}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TrayInputMemory memory;
        memory.keyboardVersion = c.keyboardVersion;
        for (const Step &step : c.steps) {
            SCOPED_TRACE(step.notification);
            const TrayAction action =
                DecideTrayAction(step.notification, step.at, echo, c.alarmUnseen, memory);
            EXPECT_EQ(action, step.action);
            TrayActionEnded(step.notification, action, step.ended != 0 ? step.ended : step.at, memory);
        }
    }
}

TEST_F(TrayTest, KeyboardReachesTheDefaultEntryAndTheMenu) {
    AddIcon();
    ASSERT_TRUE(tray.KeyboardVersion()) << "the shell takes version 3";
    Notify(130, NIN_KEYSELECT);  // Enter or Space
    EXPECT_EQ(frame.executed, std::vector<UINT>{ID_WEB_CONSOLE});
    EXPECT_EQ(frame.menusShown, 0);

    // The shell's right click: a release, then the context menu request. The
    // menu is tracked inside each send, so both have run on return.
    Notify(130, WM_RBUTTONUP);
    Notify(130, WM_CONTEXTMENU);
    EXPECT_EQ(frame.menusShown, 1) << "one right click, one menu";
    Notify(130, WM_CONTEXTMENU);  // Shift+F10
    EXPECT_EQ(frame.menusShown, 2);
    EXPECT_EQ(frame.shownDefault, 3);
}

// The watchdog sets the tip and the image on every pass: what the shell shows
// already is not sent again, and what it refused is.
TEST_F(TrayTest, OnlyTipsAndImagesTheShellLacksAreSent) {
    AddIcon();
    ASSERT_TRUE(tray.ChangeTip("Brimvault is Running."));
    ASSERT_TRUE(tray.ChangeIcon(IDI_TRAY_RUNNING));
    // From now on the shell refuses whatever reaches it.
    NOTIFYICONDATAA data = tray.TrayData();
    data.uFlags = 0;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));

    EXPECT_TRUE(tray.ChangeTip("Brimvault is Running.")) << "the shell has this tip: not sent";
    EXPECT_TRUE(tray.ChangeIcon(IDI_TRAY_RUNNING)) << "the shell has this image: not sent";
    EXPECT_FALSE(tray.ChangeTip("Brimvault is not Running."));
    EXPECT_FALSE(tray.ChangeIcon(IDI_TRAY_STOPPED));
    EXPECT_FALSE(tray.ChangeTip("Brimvault is not Running.")) << "a refused tip is sent again";
    EXPECT_FALSE(tray.ChangeIcon(IDI_TRAY_STOPPED)) << "a refused image is sent again";
    EXPECT_STREQ(tray.TrayData().szTip, "Brimvault is not Running.");

    // Made again, the taskbar takes the icon with the latest tip and image.
    tray.Send(RegisterWindowMessageA("TaskbarCreated"));
    data = tray.TrayData();
    data.uFlags = 0;
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &data));
    EXPECT_TRUE(tray.ChangeTip("Brimvault is not Running."));
}

namespace {

// The width of the image that the icon resource holds for that size: the
// system picks the nearest one and scales it when none is drawn for it.
LONG DrawnWidth(UINT group, int size) {
    HRSRC found = FindResourceA(win::ResourceInstance(), MAKEINTRESOURCEA(group), MAKEINTRESOURCEA(14));
    if (found == nullptr) return 0;
    auto *directory = static_cast<BYTE *>(LockResource(LoadResource(win::ResourceInstance(), found)));
    const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, 0);
    HRSRC image = FindResourceA(win::ResourceInstance(), MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3));
    if (image == nullptr) return 0;
    return static_cast<BITMAPINFOHEADER *>(LockResource(LoadResource(win::ResourceInstance(), image)))
        ->biWidth;
}

// 0x00RRGGBB of the icon's colour image at that size.
std::uint32_t IconPixel(UINT id, int size, int x, int y) {
    HICON icon = static_cast<HICON>(
        LoadImageA(win::ResourceInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
    ICONINFO info = {};
    if (icon == nullptr || !GetIconInfo(icon, &info)) return 0xFFFFFFFF;
    std::vector<std::uint32_t> bgra(static_cast<size_t>(size * size));
    BITMAPINFO format = harness::TopDownRgb32(size, size);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(size), bgra.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    return bgra[static_cast<size_t>(y * size + x)] & 0xFFFFFF;
}

}  // namespace

// Four marked images, each drawn for both sizes the shell asks for, with the
// mark in the lower right corner and the usual image elsewhere.
TEST(TrayImagesTest, MarksAreDrawnAt16And32Pixels) {
    struct Case {
        UINT image;
        std::uint32_t body;  // the safe's colour on the left
        std::uint32_t mark;  // red disc or amber triangle
        int markX, markY;    // in 16ths of the image
    } cases[] = {
        {IDI_TRAY_RUNNING_ERROR, 0x286EBE, 0xD2141E, 11, 8},
        {IDI_TRAY_RUNNING_WARNING, 0x286EBE, 0xFAB900, 13, 13},
        {IDI_TRAY_STOPPED_ERROR, 0x969696, 0xD2141E, 11, 8},
        {IDI_TRAY_STOPPED_WARNING, 0x969696, 0xFAB900, 13, 13},
    };
    for (const Case &c : cases) {
        for (int size : {16, 32}) {
            SCOPED_TRACE(std::to_string(c.image) + " at " + std::to_string(size));
            const int scale = size / 16;
            EXPECT_EQ(DrawnWidth(c.image, size), size);
            EXPECT_EQ(IconPixel(c.image, size, 3 * scale, 8 * scale), c.body);
            EXPECT_EQ(IconPixel(c.image, size, c.markX * scale, c.markY * scale), c.mark);
        }
    }
}

namespace {

// As the shell delivers the icon's notifications: sent from another thread,
// so that they carry no message time of their own.
void ShellSends(HWND window, const std::vector<UINT> &notifications) {
    std::thread shell([&] {
        for (UINT notification : notifications)
            SendNotifyMessageA(window, WM_TRAYICON_NOTIFY, 130, notification);
    });
    shell.join();
}

}  // namespace

// Enter's notifications wait in the queue while the console command holds
// the thread; the shell sent them together, so they are one key press.
TEST_F(TrayTest, EnterWhileTheDefaultCommandBlocksRunsItOnce) {
    AddIcon();
    const std::vector<UINT> enter = {NIN_KEYSELECT, NIN_KEYSELECT, NIN_SELECT};
    struct Case {
        const char *what;
        bool sent;
    } cases[] = {{"sent from another thread, as the shell does", true}, {"posted", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        frame.executed.clear();
        frame.blockMs = 1500;
        if (c.sent) {
            ShellSends(tray.Handle(), enter);
        } else {
            for (UINT notification : enter) tray.Post(WM_TRAYICON_NOTIFY, 130, notification);
        }
        PumpUntil([] { return false; }, 3500);
        EXPECT_EQ(frame.executed, std::vector<UINT>{ID_WEB_CONSOLE});

        // A new press, once the echo time is over, runs it again.
        frame.blockMs = 0;
        if (c.sent) {
            ShellSends(tray.Handle(), {NIN_KEYSELECT});
        } else {
            tray.Post(WM_TRAYICON_NOTIFY, 130, NIN_KEYSELECT);
        }
        EXPECT_TRUE(PumpUntil([&] { return frame.executed.size() == 2; }, 3000));
        PumpUntil([] { return false; }, 1000);  // the echo time of the last press
    }
}

// An idle tray takes no posted message between two key presses seconds
// apart: the second is a new press all the same.
TEST_F(TrayTest, KeyPressesSecondsApartFromTheShellEachRunTheDefaultEntry) {
    AddIcon();
    struct Case {
        const char *what;
        std::vector<UINT> first, later;
        size_t runs;
    } cases[] = {
        {"Enter, then Enter", {NIN_KEYSELECT}, {NIN_KEYSELECT}, 2},
        {"a left click, then Enter on the icon it chose", {WM_LBUTTONUP, NIN_SELECT}, {NIN_SELECT}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        frame.executed.clear();
        // The last message the thread takes before the first press is a
        // posted one, taken just now.
        tray.Post(WM_NULL);
        PumpUntil([] { return false; }, 100);
        ShellSends(tray.Handle(), c.first);
        PumpUntil([] { return false; }, 2000);
        ShellSends(tray.Handle(), c.later);
        EXPECT_TRUE(PumpUntil([&] { return frame.executed.size() == c.runs; }, 3000));
        PumpUntil([] { return false; }, 1000);  // the echo time of the last press
        EXPECT_EQ(frame.executed, std::vector<UINT>(c.runs, ID_WEB_CONSOLE));
    }
}

namespace {

const RECT kIconOnScreen = {600, 700, 616, 716};

HRESULT WINAPI ShellKnowsTheIcon(const NOTIFYICONIDENTIFIER *, RECT *rect) {
    *rect = kIconOnScreen;
    return S_OK;
}

HRESULT WINAPI ShellWithoutRects(const NOTIFYICONIDENTIFIER *, RECT *) { return E_NOTIMPL; }

}  // namespace

// Wine's shell answers no rectangle; a shell that does stands in for it.
TEST_F(TrayTest, KeyboardMenuOpensAtTheIconAndGivesTheFocusBack) {
    AddIcon();
    frame.measureMenu = true;
    ASSERT_TRUE(SetCursorPos(100, 120));
    struct Case {
        const char *what;
        CSystemTray::IconRectQuery query;
        std::vector<UINT> notifications;
        bool atIcon;
        int focusReturns;
    } cases[] = {
        {"Shift+F10, the shell tells where the icon is", ShellKnowsTheIcon, {WM_CONTEXTMENU}, true, 1},
        {"Shift+F10, the shell cannot tell", ShellWithoutRects, {WM_CONTEXTMENU}, false, 1},
        {"right click", ShellKnowsTheIcon, {WM_RBUTTONUP, WM_CONTEXTMENU}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tray.SetIconRectQuery(c.query);
        const int returnsBefore = tray.FocusReturns();
        frame.menuRect = {};
        for (UINT notification : c.notifications) tray.Post(WM_TRAYICON_NOTIFY, 130, notification);
        ASSERT_TRUE(PumpUntil([&] { return frame.menuRect.right > 0; }, 5000)) << "no menu";
        if (c.atIcon) {
            EXPECT_EQ(frame.menuRect.bottom, kIconOnScreen.top) << "above the icon, not over it";
            EXPECT_EQ(frame.menuRect.left, kIconOnScreen.left);
        } else {
            EXPECT_EQ(frame.menuRect.left, 100);
            EXPECT_EQ(frame.menuRect.top, 120);
        }
        EXPECT_EQ(tray.FocusReturns() - returnsBefore, c.focusReturns);
        PumpUntil([] { return false; }, 600);  // the echo time of a right click
    }
}

// What the user missed, on a real icon with the program's own wiring: no
// display loop runs here, so nothing is shown in a popup (as with popups off).
class UnseenTrayTest : public TrayTest {
protected:
    void SetUp() override {
        TrayTest::SetUp();
        messageRecorder.Clear();
        AddIcon();
        ASSERT_TRUE(tray.ChangeIcon(IDI_TRAY_RUNNING));
        ASSERT_TRUE(tray.ChangeTip("Brimvault is Running."));
        WatchUnseenMessages(tray);
    }
    bool WaitForIcon(UINT image) {
        return PumpUntil([&] { return tray.TrayData().hIcon == SharedIcon(image); }, 3000);
    }
    bool WaitForTip(const std::string &tip) {
        return PumpUntil([&] { return tray.TrayData().szTip == tip; }, 3000);
    }
    std::string Tip() { return tray.TrayData().szTip; }
    // The tip's last line without its time: "LEVEL: text".
    std::string UntimedAlarm() {
        const std::string tip = Tip();
        const std::string last = tip.substr(tip.rfind('\n') + 1);
        if (last.size() < 9 || last[2] != ':' || last[5] != ':' || last[8] != ' ')
            return "<no time: " + last + ">";
        return last.substr(9);
    }
    // The shell holds an icon of the tray window's number.
    bool IconPresent() {
        NOTIFYICONDATAA data = tray.TrayData();
        data.uFlags = 0;
        return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
    }
};

TEST_F(UnseenTrayTest, AnErrorMarksTheIconUntilTheHistoryIsSeen) {
    messageRecorder.Record("INFO:Backup started");
    ASSERT_TRUE(WaitForTip("Brimvault is Running.\n1 new message"));
    EXPECT_EQ(tray.TrayData().hIcon, SharedIcon(IDI_TRAY_RUNNING)) << "an info leaves the image";

    messageRecorder.Record("ERROR:Backup failed");
    ASSERT_TRUE(WaitForIcon(IDI_TRAY_RUNNING_ERROR));
    EXPECT_EQ(Tip().substr(0, 37), "Brimvault is Running.\n2 new messages\n");
    EXPECT_EQ(UntimedAlarm(), "ERROR: Backup failed");

    messageRecorder.Record("WARNING:Low space");
    ASSERT_TRUE(PumpUntil([&] { return Tip().find("3 new messages") != std::string::npos; }, 3000));
    EXPECT_EQ(UntimedAlarm(), "WARNING: Low space") << "the newest error or warning";
    EXPECT_EQ(tray.TrayData().hIcon, SharedIcon(IDI_TRAY_RUNNING_ERROR)) << "the error is still unseen";

    // The watchdog finds the engine stopped: the image changes, the mark stays.
    ASSERT_TRUE(tray.ChangeIcon(IDI_TRAY_STOPPED));
    EXPECT_EQ(tray.TrayData().hIcon, SharedIcon(IDI_TRAY_STOPPED_ERROR));
    ASSERT_TRUE(tray.ChangeTip("Brimvault is not Running."));
    EXPECT_EQ(Tip().substr(0, 41), "Brimvault is not Running.\n3 new messages\n");

    // A left click opens what was missed rather than the last popup.
    Notify(130, WM_LBUTTONUP);
    EXPECT_EQ(frame.executed, std::vector<UINT>{ID_RECENT_MESSAGES});

    historyWindow.Open();
    ASSERT_TRUE(WaitForIcon(IDI_TRAY_STOPPED));
    EXPECT_EQ(Tip(), "Brimvault is not Running.");
}

TEST_F(UnseenTrayTest, TheMarkComesBackWithTheTaskbarAndGoesWithThePopup) {
    const std::uint64_t warning = messageRecorder.Record("WARNING:Low space");
    ASSERT_TRUE(WaitForIcon(IDI_TRAY_RUNNING_WARNING));
    const std::string tip = Tip();

    // The shell forgets the icon and is made again.
    NOTIFYICONDATAA data = tray.TrayData();
    data.uFlags = 0;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    tray.Send(RegisterWindowMessageA("TaskbarCreated"));
    EXPECT_TRUE(IconPresent());
    EXPECT_EQ(tray.TrayData().hIcon, SharedIcon(IDI_TRAY_RUNNING_WARNING));
    EXPECT_EQ(Tip(), tip);

    // Shown in a popup, it is seen.
    messageRecorder.MarkSeen(warning);
    ASSERT_TRUE(WaitForIcon(IDI_TRAY_RUNNING));
    EXPECT_EQ(Tip(), "Brimvault is Running.");
    Notify(130, WM_LBUTTONUP);
    EXPECT_TRUE(frame.executed.empty()) << "nothing missed: the click re-shows the last alert";
}
