// The tray icon in this process, against the shell of the virtual display.
#include <gtest/gtest.h>

#include "alerts/MsgWnd.h"
#include "tests/unit/TestWindows.h"
#include "tray/SystemTray.h"
#include "tray/TrayInput.h"
#include "tray/TrayText.h"

using testwin::PumpUntil;

namespace {

HICON RunningIcon() { return LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_TRAY_RUNNING)); }

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr));
        app.SetMainFrame(&frame);
    }
    void TearDown() override {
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

TEST(TrayTextTest, TipsAreCutToTheShellsField) {
    struct Case {
        size_t length;
        size_t kept;
    } cases[] = {{0, 0}, {1, 1}, {126, 126}, {127, 127}, {128, 127}, {400, 127}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        EXPECT_EQ(ClipTrayTip(text), std::string(c.kept, 'x'));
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
    // Shared resource icons: one handle per icon for the whole process.
    auto icon = [](UINT id) {
        return static_cast<HICON>(LoadImageA(win::ResourceInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0,
                                             LR_DEFAULTSIZE | LR_SHARED));
    };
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
        std::uint32_t at;
        TrayAction action;
    };
    struct Case {
        const char *what;
        bool keyboardVersion;
        std::vector<Step> steps;
    } cases[] = {
        {"right click, keyboard version",
         true,
         {{WM_RBUTTONUP, 100, TrayAction::None}, {WM_CONTEXTMENU, 101, TrayAction::ShowMenu}}},
        {"Shift+F10 or the menu key", true, {{WM_CONTEXTMENU, 100, TrayAction::ShowMenu}}},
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
        {"a click across the tick count's wrap",
         true,
         {{WM_LBUTTONUP, 0xFFFFFF00u, TrayAction::ReshowAlert}, {NIN_SELECT, 0x10, TrayAction::None}}},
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
            EXPECT_EQ(DecideTrayAction(step.notification, step.at, echo, memory), step.action);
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
