// What the configuration files change in the running program.
#include <gtest/gtest.h>

#include "tests/harness/Harness.h"
#include "tests/harness/RunningTray.h"

using namespace harness;

TEST(ConfigurationTest, BrandingNamesTheProductAndColoursThePopup) {
    InstallOptions options;
    options.branding =
        "<?xml version=\"1.0\"?>\n<!-- branded -->\n<Brimvault><Branding>\n"
        "<Config BVServiceName=\"Acme\"/>\n<PopupWindowColor R=\"20\" G=\"120\" B=\"220\"/>\n"
        "</Branding></Brimvault>\n";
    RunningTray tray("Acme", options);
    ASSERT_TRUE(tray.Home().Complete());
    ASSERT_TRUE(tray.Ready());
    ASSERT_TRUE(WaitFor([&] { return tray.Popup().rect.right - tray.Popup().rect.left >= 198; },
                        kTrayStartTimeoutMs));
    PopupState state = tray.Popup();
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
    InstallOptions options;
    options.popups = false;
    RunningTray tray("Brimvault", options);
    ASSERT_TRUE(tray.Home().Complete());
    ASSERT_TRUE(tray.Ready());
    ASSERT_EQ(tray.Home().ReadConf("WebConsoleConfiguration.conf"), "webconsoleport=6060\r\nIPCAlerts=0\r\n");
    // The notice would show a second after the ten-second start-up pause.
    EXPECT_FALSE(WaitFor([&] { return IsWindowVisible(tray.popup) != FALSE; }, 14000));
}
