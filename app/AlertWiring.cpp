#include "app/AlertWiring.h"

#include "core/Texts.h"
#include "res/resource.h"

#include <string>

#include "alerts/AlertChannel.h"
#include "alerts/AlertDisplay.h"
#include "alerts/AlertSwitch.h"
#include "alerts/MessageRecorder.h"
#include "alerts/MsgWnd.h"
#include "alerts/QuietTime.h"
#include "config/ConsoleConfig.h"
#include "config/Platform.h"
#include "core/ProductState.h"
#include "outlook/OutlookAutomation.h"
#include "tray/SystemTray.h"
#include "win/ErrorText.h"
#include "win/MessageBoxes.h"
#include "win/Shutdown.h"
#include "win/UiThread.h"

namespace {

// Runs on the pipe threads. The product state they read is never destroyed
// under them: the name is set at start-up before the channel exists and never
// changes, and the program ends with ExitProcess (app/main.cpp), which ends
// every other thread before anything could destroy a static object.
class TrayDispatchHost : public AlertDispatchHost {
public:
    std::string ProductName() override { return productState.productName; }
    int AskTimed(const std::string &text, const std::string &caption, UINT style, DWORD timeoutMs,
                 int timeoutResult) override {
        return win::TimedMessageBox(nullptr, text, caption, style, timeoutMs, timeoutResult);
    }
    void CloseOutlook() override { ::CloseOutlook(); }
    void StartOutlook() override { ::StartOutlook(); }
    // Not a worker thread: it waits on the user alone, and the end of the
    // program, which cannot reach a box, takes it down with the process. It
    // touches nothing that the end destroys.
    bool StartWarning(std::unique_ptr<std::string> text) override {
        HANDLE thread = CreateThread(nullptr, 0, OutlookWarningThread, text.get(), 0, nullptr);
        if (thread == nullptr) return false;
        text.release();  // the thread's now
        CloseHandle(thread);
        return true;
    }
    std::uint64_t RecordMessage(const std::string &text) override { return messageRecorder.Record(text); }
};

class TrayDisplayHost : public AlertDisplayHost {
public:
    // The icon's, on the user-interface thread: handed over.
    void RememberAlert(const std::string &text) override {
        win::PostToUserInterfaceThread([text] { trayIcon.RememberAlert(text); });
    }
    bool AlertsEnabled() override { return productState.alertsEnabled; }
    void ShowAlert(const std::string &text, bool notice, std::uint64_t recordId) override {
        alertPopup.ShowMessage(text, notice ? kStartupNoticeDelayMs : 1, recordId);
    }
    HANDLE CycleOverEvent() override { return alertPopup.CycleOverEvent(); }
    int NotificationState() override { return QuerySystemNotificationState(); }
};

class TrayAlertSwitchHost : public AlertSwitchHost {
public:
    explicit TrayAlertSwitchHost(HWND frame) : frame_(frame) {}
    bool ConfirmDisable(const std::string &question) override {
        return MessageBoxA(frame_, question.c_str(), productState.appTitle.c_str(),
                           MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES;
    }
    bool SaveSetting(bool on, std::string &why) override {
        unsigned long error = ERROR_SUCCESS;
        if (WriteAlertsSetting(on, &error)) return true;
        std::string reason = win::SystemErrorText(error);
        if (reason.empty()) reason = Text(IDS_ERROR_NUMBER, {std::to_string(error)});
        why = Text(IDS_FILE_NOT_WRITTEN, {ConsoleConfigPath(GetHomeDirectory()), reason});
        return false;
    }
    void TellNotSaved(const std::string &text) override {
        MessageBoxA(frame_, text.c_str(), productState.appTitle.c_str(), MB_OK | MB_ICONWARNING);
    }

private:
    HWND frame_;
};

TrayUnseen ReadUnseenForTray() {
    const UnseenSummary summary = messageRecorder.Unseen();
    TrayUnseen unseen;
    unseen.count = summary.count;
    if (summary.worst == MessageLevel::Error) unseen.mark = TrayMark::Error;
    if (summary.worst == MessageLevel::Warning) unseen.mark = TrayMark::Warning;
    if (summary.newestAlarm.id != 0) unseen.newestAlarm = MessageAlarmLine(summary.newestAlarm);
    return unseen;
}

}  // namespace

void WatchUnseenMessages(CSystemTray &tray) {
    tray.WatchUnseen(kTrayUnseenMessage, ReadUnseenForTray);
    // Tells the tray at once of what arrived before.
    messageRecorder.SetUnseenWatcher(tray.Handle(), kTrayUnseenMessage);
}

void CreateAlertChannel() {
    if (productState.alertChannel != nullptr) return;
    // Both live until the process ends: the pipe threads keep pointers to them.
    auto *channel = new CAlertChannel(*new TrayDispatchHost);
    productState.alertChannel = channel;
    channel->Init();
    channel->StartListening();
}

DWORD WINAPI AlertDisplayLoop(LPVOID) {
    CAlertChannel *channel = productState.alertChannel;
    if (channel == nullptr) return 0;
    TrayDisplayHost host;
    RunAlertDisplayLoop(*channel, host, win::ShutdownEvent());
    return 0;
}

bool StartAlertDisplayThread() { return win::StartWorkerThread(AlertDisplayLoop, nullptr); }

void RunTrayAlertSwitch(HWND frame) {
    TrayAlertSwitchHost host(frame);
    RunAlertSwitch(host, productState.alertsEnabled);
}
