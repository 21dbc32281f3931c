// What the configuration files change in the running program.
#include <gtest/gtest.h>

#include "tests/harness/Harness.h"

using namespace harness;

namespace {

const DWORD kStartTimeout = 30000;

}  // namespace

TEST(ConfigurationTest, BrandingNamesTheProductAndColoursThePopup) {
    Installation installation("Acme");
    installation.WriteConf(
        "BVTrayBranding.conf",
        "<?xml version=\"1.0\"?>\n<!-- branded -->\n<Brimvault><Branding>\n"
        "<Config BVServiceName=\"Acme\"/>\n<PopupWindowColor R=\"20\" G=\"120\" B=\"220\"/>\n"
        "</Branding></Brimvault>\n");
    Process tray = StartTray(installation);
    HWND popup = WaitForWindowOf(tray.Id(), "BrimvaultPopup", "", kStartTimeout);
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(WaitFor([&] { return ReadPopup(popup).rect.right - ReadPopup(popup).rect.left >= 198; },
                        kStartTimeout));
    PopupState state = ReadPopup(popup);
    EXPECT_EQ(state.text, "\nAcme web server started. Starting Acme application now ...");

    Screenshot shot = Screenshot::Take();
    ASSERT_TRUE(shot.Valid());
    const RECT &r = state.rect;
    const std::uint32_t colour = Rgb(20, 120, 220);
    // The title "Acme 2.4" is drawn in the middle of the band: look beside it.
    EXPECT_EQ(shot.Pixel(r.left + 8, r.top + 10), colour) << "title band";
    EXPECT_EQ(shot.Pixel(r.left, r.top + 70), colour) << "frame";
    EXPECT_EQ(shot.Pixel(r.left + 150, r.top + 120), Rgb(255, 255, 255)) << "body";
}

TEST(ConfigurationTest, AlertsSwitchedOffMeansNoStartupNotice) {
    Installation installation("Brimvault");
    installation.WriteConf("WebConsoleConfiguration.conf", "webconsoleport=6060\r\nIPCAlerts=0\r\n");
    Process tray = StartTray(installation);
    ASSERT_NE(WaitForWindowOf(tray.Id(), "BrimvaultTrayIcon", "", kStartTimeout), nullptr);
    HWND popup = FindPopup(tray.Id());
    ASSERT_NE(popup, nullptr);
    // The notice would show a second after the ten-second start-up pause.
    EXPECT_FALSE(WaitFor([&] { return IsWindowVisible(popup) != FALSE; }, 14000));
}
