// A command-line driver of the tray program for scripts, run under Wine:
//   bv_driver demo <home> <shots-folder>   start the tray from <home>, keep
//                                          screenshots of its start-up
//                                          notice, of a sample alert sent
//                                          through the pipe and, with popups
//                                          turned off, of the icon marked
//                                          for an error not yet seen, of the
//                                          switch's question, the tray menu
//                                          and the History window, then end
//                                          it (run it in a desktop with a
//                                          taskbar to see the icon); its
//                                          exit code goes to <shots>/done
//   bv_driver samples <home>               send the sample alerts through
//                                          the pipe to a tray that runs
#include <cstdio>
#include <string>

#include "res/resource.h"
#include "tests/harness/Harness.h"

using namespace harness;

namespace {

// As the engine sends them: a level, a colon and the sentence.
const char *const kSampleAlerts[] = {
    "ERROR:The backup of Documents failed. The backup drive is full.",
    "WARNING:The backup of Mail took longer than usual.",
    "SUCCESS:The backup of Pictures completed.",
};

// Sends one alert with the engine stand-in in <home>\bin; true when written.
bool Send(const std::string &home, const std::string &alert) {
    Process engine =
        Process::Start("\"" + home + "\\bin\\Brimvault.exe\" --send \"" + alert + "\"", home + "\\bin");
    DWORD code = 1;
    return engine.Started() && engine.WaitForExit(60000, &code) && code == 0;
}

// Sends the samples; true when each was written.
bool SendSamples(const std::string &home) {
    bool all = true;
    for (const char *alert : kSampleAlerts) all = Send(home, alert) && all;
    if (!all) std::printf("a sample alert could not be sent\n");
    return all;
}

int Width(HWND popup) { return ReadPopup(popup).rect.right - ReadPopup(popup).rect.left; }

int Demo(const std::string &home, const std::string &shots) {
    Process tray = Process::Start("\"" + home + "\\bin\\BrimvaultTray.exe\"", home + "\\bin");
    if (!tray.Started()) {
        std::printf("could not start %s\\bin\\BrimvaultTray.exe\n", home.c_str());
        return 1;
    }
    HWND popup = WaitForWindow(tray.Id(), FindPopup, 20000);
    if (popup == nullptr || !WaitFor([&] { return IsWindowVisible(popup) != FALSE; }, 20000)) {
        std::printf("the tray showed no popup\n");
        return 1;
    }
    WaitFor([&] { return Width(popup) > 90; }, 5000, 5);
    Screenshot::Take(shots + "/popup-sliding.png");
    WaitFor([&] { return Width(popup) >= 198; }, 5000);
    Sleep(200);
    Screenshot notice = Screenshot::Take(shots + "/popup.png");
    PopupState state = ReadPopup(popup);
    std::printf("popup at (%ld, %ld)-(%ld, %ld): \"%s\"\n", state.rect.left, state.rect.top, state.rect.right,
                state.rect.bottom, state.text.c_str());

    // A click puts the notice away; the first sample takes its place.
    PostMessageA(popup, WM_LBUTTONUP, 0, 0);
    WaitFor([&] { return IsWindowVisible(popup) == FALSE; }, 5000);
    if (!SendSamples(home)) return 1;
    if (!WaitFor([&] { return IsWindowVisible(popup) != FALSE && Width(popup) >= 198; }, 20000)) {
        std::printf("the sample alert did not show\n");
        return 1;
    }
    Sleep(200);
    Screenshot alert = Screenshot::Take(shots + "/alert.png");
    std::printf("alert: \"%s\"\n", ReadPopup(popup).text.c_str());

    // With popups turned off (as the menu does it, answering its question),
    // an error is seen nowhere: the icon carries its mark.
    HWND frame = FindFrame(tray.Id());
    PostCommand(frame, ID_TOGGLE_ALERTS);
    MessageBoxInfo question;
    const bool asked = WaitForMessageBox(tray.Id(), 10000, &question);
    if (asked) {
        Sleep(300);
        Screenshot::Take(shots + "/question.png");
    }
    if (!asked || !PressButton(question, IDYES)) {
        std::printf("popups could not be turned off\n");
        return 1;
    }
    PostMessageA(popup, WM_LBUTTONUP, 0, 0);
    WaitFor([&] { return IsWindowVisible(popup) == FALSE; }, 5000);
    if (!Send(home, "ERROR:The backup of Music failed. The source folder is missing.")) return 1;
    Sleep(1000);
    Screenshot marked = Screenshot::Take(shots + "/icon.png");

    // The menu, opened as a right click on the icon does, at the middle of
    // the screen, and closed again.
    SetCursorPos(400, 300);
    HWND icon = FindTrayWindow(tray.Id());
    PostTrayNotify(icon, IDI_TRAY_RUNNING, WM_RBUTTONUP);
    PostTrayNotify(icon, IDI_TRAY_RUNNING, WM_CONTEXTMENU);
    HWND menu = WaitForWindow(
        tray.Id(), [](DWORD id) { return FindVisibleWindowOf(id, "#32768"); }, 10000);
    Sleep(300);
    Screenshot menuShot = Screenshot::Take(shots + "/menu.png");
    if (menu != nullptr) PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    WaitFor([&] { return menu == nullptr || !IsWindowVisible(menu); }, 5000);

    // The History window with the messages so far.
    PostCommand(frame, ID_RECENT_MESSAGES);
    HWND history = WaitForWindow(tray.Id(), FindHistory, 10000);
    if (history != nullptr) WaitFor([&] { return IsWindowVisible(history) != FALSE; }, 10000);
    Sleep(300);
    Screenshot historyShot = Screenshot::Take(shots + "/history.png");
    tray.Terminate();
    return notice.Valid() && alert.Valid() && marked.Valid() && menu != nullptr && menuShot.Valid() &&
                   history != nullptr && historyShot.Valid()
               ? 0
               : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 4 && std::string(argv[1]) == "demo") {
        const int code = Demo(argv[2], argv[3]);
        // Read by a script that cannot wait for this program (one started by
        // Wine's desktop).
        WriteTextFile(WindowsPathOfUnix(std::string(argv[3]) + "/done"), std::to_string(code) + "\n");
        return code;
    }
    if (argc == 3 && std::string(argv[1]) == "samples") return SendSamples(argv[2]) ? 0 : 1;
    std::fprintf(stderr, "usage: bv_driver demo <home> <shots-folder> | samples <home>\n");
    return 2;
}
