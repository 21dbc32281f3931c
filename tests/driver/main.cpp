// A command-line driver of the tray program for scripts, run under Wine:
//   bv_driver demo <home> <shots-folder>   start the tray from <home>, keep
//                                          screenshots of its start-up
//                                          notice, then end it
#include <cstdio>
#include <string>

#include "tests/harness/Harness.h"

using namespace harness;

namespace {

int Demo(const std::string &home, const std::string &shots) {
    Process tray = Process::Start("\"" + home + "\\bin\\BrimvaultTray.exe\"", home + "\\bin");
    if (!tray.Started()) {
        std::printf("could not start %s\\bin\\BrimvaultTray.exe\n", home.c_str());
        return 1;
    }
    HWND popup = WaitForWindowOf(tray.Id(), "BrimvaultPopup", "", 20000);
    if (popup == nullptr || !WaitFor([&] { return IsWindowVisible(popup) != FALSE; }, 20000)) {
        std::printf("the tray showed no popup\n");
        return 1;
    }
    WaitFor([&] { return ReadPopup(popup).rect.right - ReadPopup(popup).rect.left > 90; }, 5000, 5);
    Screenshot::Take(shots + "/popup-sliding.png");
    WaitFor([&] { return ReadPopup(popup).rect.right - ReadPopup(popup).rect.left >= 198; }, 5000);
    Sleep(200);
    Screenshot shot = Screenshot::Take(shots + "/popup.png");
    PopupState state = ReadPopup(popup);
    std::printf("popup at (%ld, %ld)-(%ld, %ld): \"%s\"\n", state.rect.left, state.rect.top, state.rect.right,
                state.rect.bottom, state.text.c_str());
    tray.Terminate();
    return shot.Valid() ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 4 && std::string(argv[1]) == "demo") return Demo(argv[2], argv[3]);
    std::fprintf(stderr, "usage: bv_driver demo <home> <shots-folder>\n");
    return 2;
}
