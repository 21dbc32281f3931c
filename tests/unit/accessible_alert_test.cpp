// Screen readers learn of each alert: the popup raises the system's alert
// event for itself when it appears, with the alert as its text.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "alerts/MsgWnd.h"
#include "tests/unit/TestWindows.h"

namespace {

using testwin::PumpUntil;

HWND watched = nullptr;
std::vector<std::string> announced;  // the popup's text at each event

void CALLBACK OnAlertEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    if (event != EVENT_SYSTEM_ALERT || hwnd != watched) return;
    EXPECT_EQ(object, OBJID_CLIENT);
    EXPECT_EQ(child, CHILDID_SELF);
    announced.push_back(win::Wnd(hwnd).GetText());
}

bool FullyOut() {
    RECT r = {};
    GetWindowRect(alertPopup.Handle(), &r);
    return alertPopup.IsVisible() && (r.right - r.left >= 198 || r.bottom - r.top >= 144);
}

void Click() {
    alertPopup.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    alertPopup.Send(WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
}

}  // namespace

TEST(AccessibleAlertTest, PopupRaisesTheAlertEventOncePerAlertShown) {
    watched = alertPopup.Handle();
    announced.clear();
    // Out of context: the events arrive as this thread pumps its messages.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr, OnAlertEvent,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);

    alertPopup.ShowMessage("ERROR:Backup failed", 1);
    ASSERT_TRUE(PumpUntil(FullyOut, 5000));
    PumpUntil([] { return false; }, 100);  // events still on their way
    EXPECT_EQ(announced, std::vector<std::string>{"\nBackup failed"}) << "once, not once per step";
    Click();
    EXPECT_TRUE(alertPopup.IsDone());

    UnhookWinEvent(hook);
}
