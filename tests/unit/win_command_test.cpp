// Command routing of the window layer: update handlers decide, before a menu
// shows and again before a command runs.
#include <gtest/gtest.h>

#include "tests/unit/TestWindows.h"

using testwin::RecordingFrame;
using testwin::TestApp;

namespace {

class CommandRoutingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr)); }
    TestApp app;
    RecordingFrame frame;
};

}  // namespace

TEST_F(CommandRoutingTest, FrameIsMadeFromItsResourceSetAndStaysHidden) {
    EXPECT_EQ(frame.GetText(), "Ostrafell Tray");
    EXPECT_NE(GetMenu(frame.Handle()), nullptr);
    // No keys of its own: F1 on the hidden frame (foreground after a right
    // click on the icon) must not open anything.
    HACCEL keys = frame.Accelerators();
    EXPECT_EQ(keys == nullptr ? 0 : CopyAcceleratorTableA(keys, nullptr, 0), 0);
    EXPECT_FALSE(frame.IsVisible());
    EXPECT_EQ(app.Name(), "");  // Run() was not called: the name is read at start
}

TEST_F(CommandRoutingTest, EnabledCommandRunsAndDisabledOneIsDropped) {
    frame.Send(WM_COMMAND, ID_START_ENGINE, 0);
    EXPECT_EQ(frame.executed, std::vector<UINT>{ID_START_ENGINE});
    EXPECT_EQ(frame.updates, 1) << "the update handler runs again before dispatch";

    frame.enabled = false;
    frame.Send(WM_COMMAND, ID_STOP_ENGINE, 0);
    EXPECT_EQ(frame.executed, std::vector<UINT>{ID_START_ENGINE});
}

TEST_F(CommandRoutingTest, CommandDisabledSinceTheMenuOpenedIsDropped) {
    frame.disableAfterRun = true;
    frame.Send(WM_COMMAND, ID_START_ENGINE, 0);
    frame.Send(WM_COMMAND, ID_START_ENGINE, 0);
    EXPECT_EQ(frame.executed.size(), 1u);
}

TEST_F(CommandRoutingTest, CommandsTheFrameLeavesGoToTheApplication) {
    frame.Send(WM_COMMAND, ID_APP_ABOUT, 0);
    EXPECT_EQ(app.executed, std::vector<UINT>{ID_APP_ABOUT});
    EXPECT_TRUE(frame.executed.empty());
}

TEST_F(CommandRoutingTest, ControlNotificationsAreNotCommands) {
    frame.Send(WM_COMMAND, MAKEWPARAM(ID_START_ENGINE, BN_CLICKED), reinterpret_cast<LPARAM>(frame.Handle()));
    EXPECT_TRUE(frame.executed.empty());
}

TEST_F(CommandRoutingTest, MenuEntriesGetLabelsAndStatesBeforeTheyShow) {
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, ID_START_ENGINE, "&Start");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, ID_APP_ABOUT, "&About");
    frame.enabled = false;
    frame.Send(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);

    char text[64] = {};
    GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Label 32771");
    EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED);
    GetMenuStringA(menu, 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&About") << "an entry whose handler sets nothing keeps its text";
    EXPECT_FALSE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED);
    DestroyMenu(menu);
}

TEST(CmdUITest, StateWithoutMenuRecordsWhatTheHandlerDecided) {
    win::CmdUI state(ID_WEB_CONSOLE);
    EXPECT_TRUE(state.IsEnabled()) << "a command starts enabled";
    state.SetText("x");
    state.Enable(false);
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_EQ(state.Text(), "x");
}

TEST(CmdUITest, LabelsUseTheRecordEveryVersionAccepts) {
    // Windows 95 and NT 4.0 refuse MIIM_STRING and the larger record: the
    // label would silently stay the resource text there.
    std::string label = "Start Acme";
    MENUITEMINFOA info = win::MenuLabelRecord(label);
    EXPECT_EQ(info.cbSize, sizeof(void *) == 4 ? 44u : 72u);
    EXPECT_EQ(info.fMask, static_cast<UINT>(MIIM_TYPE));
    EXPECT_EQ(info.fType, static_cast<UINT>(MFT_STRING));
    EXPECT_EQ(info.dwTypeData, label.c_str());

    // And it labels a real entry, keeping its state.
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING | MF_GRAYED, ID_START_ENGINE, "&Start");
    SetMenuDefaultItem(menu, 0, TRUE);
    win::CmdUI state(menu, 0, ID_START_ENGINE);
    state.SetText(label);
    char text[64] = {};
    GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Start Acme");
    EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, GMDI_USEDISABLED), 0u);
    DestroyMenu(menu);
}
