// What the tray makes of the engine's pipe messages: the meaning of a message,
// the dispatch into the alert queue with the mail-program question, status
// texts and warning, and the display loop that empties the queue.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "alerts/AlertChannel.h"
#include "alerts/AlertDisplay.h"
#include "alerts/PopupLayout.h"
#include "alerts/PipeMessage.h"
#include "core/ProductState.h"

namespace {

const char kQuestion[] =
    "You have a Microsoft Outlook backup scheduled.\n\nAcme will need to shutdown and restart Outlook to "
    "complete this backup.\n\nPlease save any unsaved work you have in Outlook and click OK.\n\nIf you click "
    "Cancel, all your Outlook files will not be backed up";
const char kCaption[] = "Acme :: Microsoft Outlook Backup";
const char kClosing[] =
    "Acme is now closing Outlook\n\nOutlook will be restarted automatically once the backup is complete";
const char kRestarting[] = "Outlook Backup has been completed\nAcme is now restarting Outlook";
const char kWarning[] =
    "Acme was unable to close Outlook\n\nAll Outlook related files were not backed up.\n\nFor more details, "
    "please see the backup report in Acme";

using Texts = std::vector<std::string>;

TEST(PipeMessageTest, CommandsAreTheFirstThreeBytesEverythingElseIsAnAlert) {
    using K = PipeMessageKind;
    struct Case {
        std::string bytes;
        K kind;
        std::string alertText;
    } cases[] = {
        {"", K::Empty, ""},
        {"441", K::OutlookBackupStarting, ""},
        {"441 whatever follows", K::OutlookBackupStarting, ""},
        {std::string("441\0x", 5), K::OutlookBackupStarting, ""},
        {"442", K::OutlookBackupDone, ""},
        {"442done", K::OutlookBackupDone, ""},
        {"446", K::OutlookCloseFailed, ""},
        {"44", K::Alert, "44"},
        {"4", K::Alert, "4"},
        {"443", K::Alert, "443"},
        {" 441", K::Alert, " 441"},
        {"ERROR:Backup failed", K::Alert, "ERROR:Backup failed"},
        {"Backup failed", K::Alert, "Backup failed"},
        {std::string("INFO:one\0two", 12), K::Alert, "INFO:one"},
        {std::string("\0ERROR:x", 8), K::Alert, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("message \"" + c.bytes + "\"");
        PipeMessage message = ReadPipeMessage(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        EXPECT_EQ(message.kind, c.kind);
        EXPECT_EQ(message.alertText, c.alertText);
    }
}

// Records what the dispatch asks of the program, in order.
class RecordingHost : public AlertDispatchHost {
public:
    explicit RecordingHost(int answer = IDOK, bool warningStarts = true)
        : answer_(answer), warningStarts_(warningStarts) {}

    std::string ProductName() override { return "Acme"; }
    int AskTimed(const std::string &text, const std::string &caption, UINT style, DWORD timeoutMs,
                 int timeoutResult) override {
        calls.push_back("ask");
        asked.push_back({text, caption, style, timeoutMs, timeoutResult});
        return answer_;
    }
    void CloseOutlook() override {
        calls.push_back(std::string("close") + (QueueHoldsText() ? " after text" : ""));
    }
    void StartOutlook() override {
        calls.push_back(std::string("start") + (QueueHoldsText() ? " after text" : ""));
    }
    bool StartWarning(std::unique_ptr<std::string> text) override {
        calls.push_back("warn " + *text);
        return warningStarts_;
    }
    std::uint64_t RecordMessage(const std::string &text) override {
        recorded.push_back(text);
        return 100 + recorded.size();
    }

    struct Question {
        std::string text, caption;
        UINT style;
        DWORD timeoutMs;
        int timeoutResult;
    };
    CAlertChannel *channel = nullptr;
    std::vector<std::string> calls;
    std::vector<Question> asked;
    Texts recorded;

private:
    bool QueueHoldsText() const {
        return channel != nullptr && WaitForSingleObject(channel->AlertQueuedEvent(), 0) == WAIT_OBJECT_0;
    }
    int answer_;
    bool warningStarts_;
};

int Dispatch(CAlertChannel &channel, const std::string &bytes) {
    // As the listener hands it on: a writable copy with a byte 0 after it.
    std::vector<char> buffer(bytes.begin(), bytes.end());
    buffer.push_back('\0');
    return channel.Dispatch(buffer.data(), static_cast<std::uint32_t>(bytes.size()));
}

Texts Drain(CAlertChannel &channel) {
    Texts texts;
    while (WaitForSingleObject(channel.AlertQueuedEvent(), 0) == WAIT_OBJECT_0)
        texts.push_back(channel.PopAlert());
    return texts;
}

// Stands for the user closing the open "446" warning between messages.
const char kWarningClosed[] = "<the user closes the warning>";

TEST(AlertDispatchTest, EachMessageHasItsEffect) {
    struct Case {
        const char *what;
        Texts messages;
        int answer;
        bool warningStarts;
        Texts calls;
        Texts queued;
        std::string lastAlert;
    } cases[] = {
        {"441 answered OK", {"441"}, IDOK, true, {"ask", "close after text"}, {kClosing}, ""},
        {"441 left unanswered (the box answers Yes)",
         {"441"},
         IDYES,
         true,
         {"ask", "close after text"},
         {kClosing},
         ""},
        {"441 cancelled", {"441"}, IDCANCEL, true, {"ask"}, {}, ""},
        {"441 with text after it",
         {"441 from the scheduler"},
         IDOK,
         true,
         {"ask", "close after text"},
         {kClosing},
         ""},
        {"44 is an alert", {"44"}, IDOK, true, {}, {"44"}, "44"},
        {"442", {"442"}, IDOK, true, {"start after text"}, {kRestarting}, ""},
        {"442 with text after it", {"442xyz"}, IDOK, true, {"start after text"}, {kRestarting}, ""},
        {"446 twice while the warning is open",
         {"446", "446"},
         IDOK,
         true,
         {std::string("warn ") + kWarning},
         {},
         ""},
        {"446 again after the warning was closed",
         {"446", kWarningClosed, "446"},
         IDOK,
         true,
         {std::string("warn ") + kWarning, std::string("warn ") + kWarning},
         {},
         ""},
        {"446 whose thread could not start, then 446",
         {"446", "446"},
         IDOK,
         false,
         {std::string("warn ") + kWarning, std::string("warn ") + kWarning},
         {},
         ""},
        {"alerts with and without a level",
         {"ERROR:Backup failed", "Backup failed"},
         IDOK,
         true,
         {},
         {"ERROR:Backup failed", "Backup failed"},
         "Backup failed"},
        {"an alert starting with byte 0",
         {"INFO:first", std::string("\0INFO:x", 7)},
         IDOK,
         true,
         {},
         {"INFO:first", ""},
         ""},
        {"a read of length 0 is ignored", {"INFO:first", ""}, IDOK, true, {}, {"INFO:first"}, "INFO:first"},
        {"status texts leave the last alert alone",
         {"WARNING:low disk", "441", "442"},
         IDOK,
         true,
         {"ask", "close after text", "start after text"},
         {"WARNING:low disk", kClosing, kRestarting},
         "WARNING:low disk"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host(c.answer, c.warningStarts);
        CAlertChannel channel(host);
        host.channel = &channel;
        for (const std::string &message : c.messages) {
            if (message == kWarningClosed) {
                channel.WarningClosed();
                continue;
            }
            EXPECT_EQ(Dispatch(channel, message), 1);
        }
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(Drain(channel), c.queued);
        EXPECT_EQ(channel.GetLastAlert(), c.lastAlert);
    }
}

TEST(AlertDispatchTest, TheQuestionClosesItselfAfterTwoMinutesAsOK) {
    RecordingHost host(IDCANCEL);
    CAlertChannel channel(host);
    Dispatch(channel, "441");
    ASSERT_EQ(host.asked.size(), 1u);
    const RecordingHost::Question &q = host.asked[0];
    EXPECT_EQ(q.text, kQuestion);
    EXPECT_EQ(q.caption, kCaption);
    EXPECT_EQ(q.style, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
    EXPECT_EQ(q.timeoutMs, 120000u);
    EXPECT_EQ(q.timeoutResult, IDYES);
}

TEST(AlertDispatchTest, TheListenersCallbackReachesTheProgramsChannel) {
    RecordingHost host;
    CAlertChannel channel(host);
    host.channel = &channel;
    CAlertChannel *saved = productState.alertChannel;
    char nobody[] = "INFO:lost";
    productState.alertChannel = nullptr;
    EXPECT_EQ(DispatchPipeMessage(nobody, 9), 1);
    productState.alertChannel = &channel;
    char message[] = "INFO:found";
    EXPECT_EQ(DispatchPipeMessage(message, 10), 1);
    productState.alertChannel = saved;
    EXPECT_EQ(Drain(channel), Texts{"INFO:found"});
}

// The popup as the display loop sees it: a cycle that the test ends.
class FakePopupHost : public AlertDisplayHost {
public:
    FakePopupHost() : cycleOver_(CreateEventA(nullptr, TRUE, TRUE, nullptr)) {}
    ~FakePopupHost() override { CloseHandle(cycleOver_); }

    void RememberAlert(const std::string &text) override {
        std::lock_guard<std::mutex> hold(mutex_);
        remembered_.push_back(text);
        changed_.notify_all();
    }
    bool AlertsEnabled() override {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!enabled) ++offAnswers_;
        changed_.notify_all();
        return enabled;
    }
    // The text is on the screen at once: its record counts as seen.
    void ShowAlert(const std::string &text, bool notice, std::uint64_t recordId) override {
        std::lock_guard<std::mutex> hold(mutex_);
        if (WaitForSingleObject(cycleOver_, 0) != WAIT_OBJECT_0) shownDuringACycle_ = true;
        ResetEvent(cycleOver_);
        shown_.push_back(notice ? "notice: " + text : text);
        if (recordId != 0) seen_.push_back(recordId);
        changed_.notify_all();
    }
    HANDLE CycleOverEvent() override { return cycleOver_; }
    int NotificationState() override {
        std::lock_guard<std::mutex> hold(mutex_);
        ++stateAsked_;
        changed_.notify_all();
        return state;
    }

    void EndCycle() { SetEvent(cycleOver_); }
    // Wait until the loop asked for the state, or was told that popups are
    // off, more often than `before`; the counts are read before the ask.
    bool WaitUntilAsked(int before) { return WaitUntilAbove(stateAsked_, before); }
    bool WaitUntilToldOff(int before) { return WaitUntilAbove(offAnswers_, before); }
    int StateAsked() { return Read(stateAsked_); }
    int ToldOff() { return Read(offAnswers_); }
    std::vector<std::uint64_t> Seen() {
        std::lock_guard<std::mutex> hold(mutex_);
        return seen_;
    }
    bool WaitUntil(size_t shown, size_t remembered, int timeoutMs = 10000) {
        std::unique_lock<std::mutex> hold(mutex_);
        return changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                 [&] { return shown_.size() >= shown && remembered_.size() >= remembered; });
    }
    Texts Shown() {
        std::lock_guard<std::mutex> hold(mutex_);
        return shown_;
    }
    Texts Remembered() {
        std::lock_guard<std::mutex> hold(mutex_);
        return remembered_;
    }
    bool ShownDuringACycle() {
        std::lock_guard<std::mutex> hold(mutex_);
        return shownDuringACycle_;
    }

    std::atomic<bool> enabled{true};
    std::atomic<int> state{5};  // accepts notifications

private:
    bool WaitUntilAbove(const int &count, int before) {
        std::unique_lock<std::mutex> hold(mutex_);
        return changed_.wait_for(hold, std::chrono::milliseconds(10000), [&] { return count > before; });
    }
    int Read(const int &count) {
        std::lock_guard<std::mutex> hold(mutex_);
        return count;
    }

    HANDLE cycleOver_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Texts shown_;
    Texts remembered_;
    bool shownDuringACycle_ = false;
    int stateAsked_ = 0;
    int offAnswers_ = 0;
    std::vector<std::uint64_t> seen_;
};

// The display loop on a thread of its own, stopped by the test.
class DisplayLoop {
public:
    DisplayLoop(CAlertChannel &channel, AlertDisplayHost &host)
        : stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          ended_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        thread_ = std::thread([&channel, &host, this] {
            RunAlertDisplayLoop(channel, host, stop_);
            SetEvent(ended_);
        });
    }
    ~DisplayLoop() {
        Stop();
        thread_.join();
        CloseHandle(stop_);
        CloseHandle(ended_);
    }
    // True when the loop ended once told to.
    bool Stop() {
        SetEvent(stop_);
        return WaitForSingleObject(ended_, 10000) == WAIT_OBJECT_0;
    }

private:
    HANDLE stop_;
    HANDLE ended_;
    std::thread thread_;
};

TEST(AlertDisplayLoopTest, ShowsQueuedAlertsInOrderOneCycleAtATime) {
    RecordingHost dispatchHost;
    CAlertChannel channel(dispatchHost);
    FakePopupHost popup;
    for (const char *text : {"ERROR:first", "INFO:second", "INFO:third"}) Dispatch(channel, text);
    DisplayLoop loop(channel, popup);

    for (size_t shown = 1; shown <= 3; ++shown) {
        ASSERT_TRUE(popup.WaitUntil(shown, shown));
        // The next text waits for the end of this cycle, however long it takes.
        EXPECT_FALSE(popup.WaitUntil(shown + 1, 0, 300));
        popup.EndCycle();
    }
    EXPECT_EQ(popup.Shown(), (Texts{"ERROR:first", "INFO:second", "INFO:third"}));
    EXPECT_FALSE(popup.ShownDuringACycle());
    // The icon keeps the last alert received, which is the newest one queued.
    EXPECT_EQ(popup.Remembered(), (Texts{"INFO:third", "INFO:third", "INFO:third"}));

    // Once empty, the loop waits for the next text.
    Dispatch(channel, "SUCCESS:later");
    ASSERT_TRUE(popup.WaitUntil(4, 4));
    EXPECT_EQ(popup.Shown().back(), "SUCCESS:later");
    EXPECT_TRUE(loop.Stop()) << "the loop ends while a cycle is in progress";
}

TEST(AlertDisplayLoopTest, WithAlertsOffEveryTextIsTakenAndDropped) {
    RecordingHost dispatchHost;
    CAlertChannel channel(dispatchHost);
    FakePopupHost popup;
    popup.enabled = false;
    DisplayLoop loop(channel, popup);
    Dispatch(channel, "ERROR:one");
    Dispatch(channel, "ERROR:two");
    ASSERT_TRUE(popup.WaitUntil(0, 2));
    EXPECT_EQ(popup.Shown(), Texts{});
    EXPECT_EQ(popup.Remembered().back(), "ERROR:two");
    EXPECT_TRUE(loop.Stop()) << "the loop ends while it waits for the queue";
    EXPECT_EQ(Drain(channel), Texts{}) << "taken at once, not left in the queue";
}

TEST(AlertDisplayLoopTest, StatusTextsShowAndEmptyTextsDoNot) {
    RecordingHost dispatchHost(IDOK);
    CAlertChannel channel(dispatchHost);
    FakePopupHost popup;
    DisplayLoop loop(channel, popup);
    Dispatch(channel, "INFO:before");
    ASSERT_TRUE(popup.WaitUntil(1, 1));
    popup.EndCycle();
    // An alert that starts with byte 0 empties the last alert and shows nothing.
    Dispatch(channel, std::string("\0ignored", 8));
    Dispatch(channel, "442");
    ASSERT_TRUE(popup.WaitUntil(2, 2));
    popup.EndCycle();
    Dispatch(channel, "INFO:after");
    ASSERT_TRUE(popup.WaitUntil(3, 3));
    // The status text is the program's own: shown whole, whatever colon the
    // product's name may hold.
    EXPECT_EQ(popup.Shown(), (Texts{"INFO:before", TextShownWhole(kRestarting), "INFO:after"}));
    // The status text leaves the icon with the last alert received before it.
    EXPECT_EQ(popup.Remembered(), (Texts{"INFO:before", "", "INFO:after"}));
}

// The start-up notice comes while alerts may already wait or show: it takes
// its turn in the order of arrival, and neither cuts the other short. It is
// the program's own text: not the icon's last alert, not a record.
TEST(AlertDisplayLoopTest, TheNoticeTakesItsTurnAmongTheAlerts) {
    RecordingHost dispatchHost;
    CAlertChannel channel(dispatchHost);
    FakePopupHost popup;
    Dispatch(channel, "ERROR:before");
    channel.QueueNotice("started");
    Dispatch(channel, "INFO:after");
    DisplayLoop loop(channel, popup);
    for (size_t shown = 1; shown <= 3; ++shown) {
        ASSERT_TRUE(popup.WaitUntil(shown, 0));
        EXPECT_FALSE(popup.WaitUntil(shown + 1, 0, 300)) << "cut short: " << popup.Shown().back();
        popup.EndCycle();
    }
    EXPECT_EQ(popup.Shown(), (Texts{"ERROR:before", "notice: " + TextShownWhole("started"), "INFO:after"}));
    EXPECT_EQ(popup.Remembered(), (Texts{"INFO:after", "INFO:after"}));
    EXPECT_EQ(dispatchHost.recorded, (Texts{"ERROR:before", "INFO:after"}));

    // Queued while an alert shows, it waits for that alert's end.
    Dispatch(channel, "WARNING:showing");
    ASSERT_TRUE(popup.WaitUntil(4, 0));
    channel.QueueNotice("again");
    EXPECT_FALSE(popup.WaitUntil(5, 0, 300));
    popup.EndCycle();
    ASSERT_TRUE(popup.WaitUntil(5, 0));
    EXPECT_EQ(popup.Shown().back(), "notice: " + TextShownWhole("again"));
    EXPECT_FALSE(popup.ShownDuringACycle());
}

// The user-interface thread queues the notice while a delivery holds the
// queue across the mail program's question: the notice must not wait for
// the user's answer.
TEST(AlertDispatchTest, ANoticeIsQueuedWhileADeliveryHoldsTheQueue) {
    struct AskingHost : RecordingHost {
        AskingHost()
            : questionUp(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
              answerGiven(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
        ~AskingHost() override {
            CloseHandle(questionUp);
            CloseHandle(answerGiven);
        }
        int AskTimed(const std::string &, const std::string &, UINT, DWORD, int) override {
            SetEvent(questionUp);
            WaitForSingleObject(answerGiven, 20000);
            return IDCANCEL;
        }
        HANDLE questionUp;
        HANDLE answerGiven;
    } host;
    CAlertChannel channel(host);
    std::thread delivery([&] { Dispatch(channel, "441"); });
    ASSERT_EQ(WaitForSingleObject(host.questionUp, 10000), WAIT_OBJECT_0);

    HANDLE queued = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread ui([&] {
        channel.QueueNotice("started");
        SetEvent(queued);
    });
    const DWORD waited = WaitForSingleObject(queued, 10000);
    SetEvent(host.answerGiven);
    delivery.join();
    ui.join();
    CloseHandle(queued);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the notice waited for the question's answer";
    EXPECT_EQ(WaitForSingleObject(channel.NoticeQueuedEvent(), 0), WAIT_OBJECT_0);
    const QueuedAlert notice = channel.TakeAlert();
    EXPECT_EQ(notice.text, "started");
    EXPECT_TRUE(notice.notice);
    EXPECT_EQ(WaitForSingleObject(channel.NoticeQueuedEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(AlertDispatchTest, EveryQueuedTextIsRecordedAndQueuedWithItsRecord) {
    RecordingHost host(IDOK);
    CAlertChannel channel(host);
    for (const std::string &message : {std::string("ERROR:one"), std::string("442"), std::string("\0x", 2),
                                       std::string("441"), std::string("446")})
        Dispatch(channel, message);
    EXPECT_EQ(host.recorded, (Texts{"ERROR:one", kRestarting, kClosing})) << "no empty text, no warning";
    struct Taken {
        std::string text;
        std::uint64_t recordId;
        bool own;
    } expected[] = {
        {"ERROR:one", 101, false}, {kRestarting, 102, true}, {"", 0, false}, {kClosing, 103, true}};
    for (const Taken &e : expected) {
        QueuedAlert alert = channel.TakeAlert();
        EXPECT_EQ(alert.text, e.text);
        EXPECT_EQ(alert.recordId, e.recordId);
        EXPECT_EQ(alert.own, e.own) << e.text;
    }
    EXPECT_EQ(Drain(channel), Texts{});
}

// The display loop takes an alert and the last alert received in one call,
// so the two come from one moment: what arrives later is not the last alert
// of a text taken before it.
TEST(AlertDispatchTest, EachTakenTextComesWithTheLastAlertReceivedWhenItWasTaken) {
    RecordingHost host(IDOK);
    CAlertChannel channel(host);
    struct Step {
        std::string dispatched;  // empty: none before the taking
        std::string taken;
        std::string lastAlert;
    } steps[] = {
        {"INFO:one", "", ""},
        {"442", "", ""},
        {"WARNING:two", "INFO:one", "WARNING:two"},
        {"ERROR:three", kRestarting, "ERROR:three"},
        {"", "WARNING:two", "ERROR:three"},
        {"", "ERROR:three", "ERROR:three"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.dispatched + " then " + step.taken);
        if (!step.dispatched.empty()) Dispatch(channel, step.dispatched);
        if (step.taken.empty()) continue;
        const QueuedAlert alert = channel.TakeAlert();
        EXPECT_EQ(alert.text, step.taken);
        EXPECT_EQ(alert.lastAlert, step.lastAlert);
    }
}

TEST(AlertDisplayLoopTest, PopupsWaitInOrderWhileTheUserMustNotBeDisturbed) {
    RecordingHost dispatchHost;
    CAlertChannel channel(dispatchHost);
    FakePopupHost popup;
    DisplayLoop loop(channel, popup);
    auto nothingShownFor = [&](int ms) { return !popup.WaitUntil(1, 0, ms); };

    popup.state = 2;  // busy: a full-screen program
    Dispatch(channel, "ERROR:one");
    Dispatch(channel, "WARNING:two");
    ASSERT_TRUE(popup.WaitUntil(0, 2)) << "taken from the queue all the same";
    EXPECT_TRUE(nothingShownFor(300));

    popup.state = 4;  // presentation mode, at the watchdog's next pass
    int asked = popup.StateAsked();
    channel.LookAtHeldAlerts();
    ASSERT_TRUE(popup.WaitUntilAsked(asked));
    popup.state = 6;  // quiet time
    Dispatch(channel, "INFO:three");
    ASSERT_TRUE(popup.WaitUntil(0, 3));
    EXPECT_TRUE(nothingShownFor(300));

    popup.state = 5;  // accepted again, seen at the watchdog's next pass
    channel.LookAtHeldAlerts();
    for (size_t shown = 1; shown <= 3; ++shown) {
        ASSERT_TRUE(popup.WaitUntil(shown, 3));
        EXPECT_FALSE(popup.WaitUntil(shown + 1, 0, 200)) << "one cycle at a time";
        popup.EndCycle();
    }
    EXPECT_EQ(popup.Shown(), (Texts{"ERROR:one", "WARNING:two", "INFO:three"}));
    EXPECT_EQ(popup.Seen(), (std::vector<std::uint64_t>{101, 102, 103}));

    // The next alert taken is a look too: what waited shows first.
    popup.state = 1;  // not present: a locked session
    asked = popup.StateAsked();
    Dispatch(channel, "INFO:four");
    ASSERT_TRUE(popup.WaitUntil(3, 4));
    // Held only once the state was asked; accepted before that, it would show.
    ASSERT_TRUE(popup.WaitUntilAsked(asked));
    popup.state = 5;
    Dispatch(channel, "INFO:five");
    ASSERT_TRUE(popup.WaitUntil(4, 5));
    popup.EndCycle();
    ASSERT_TRUE(popup.WaitUntil(5, 5));
    popup.EndCycle();
    EXPECT_EQ(popup.Shown(), (Texts{"ERROR:one", "WARNING:two", "INFO:three", "INFO:four", "INFO:five"}));
    EXPECT_FALSE(popup.ShownDuringACycle());

    // Popups turned off meanwhile are dropped; the history keeps the texts.
    popup.state = 2;
    Dispatch(channel, "INFO:six");
    ASSERT_TRUE(popup.WaitUntil(5, 6));
    const int toldOff = popup.ToldOff();
    popup.enabled = false;
    channel.LookAtHeldAlerts();
    ASSERT_TRUE(popup.WaitUntilToldOff(toldOff));
    popup.enabled = true;
    popup.state = 5;
    Dispatch(channel, "INFO:seven");
    ASSERT_TRUE(popup.WaitUntil(6, 7));
    EXPECT_EQ(popup.Shown().back(), "INFO:seven") << "six was dropped, not held";
    EXPECT_EQ(dispatchHost.recorded[5], "INFO:six");
}

// Held popups are asked about the switch one by one: turned off while the
// first of them shows, the others never show.
// The loop looks again by itself while it holds popups: a quiet time that
// ends is noticed within a second with nothing to wake it (no watchdog, no
// new alert), and the state is asked again and again while it lasts.
TEST(AlertDisplayLoopTest, AQuietTimeThatEndsIsNoticedWithinASecondWithNoWatchdog) {
    RecordingHost dispatchHost;
    CAlertChannel channel(dispatchHost);
    FakePopupHost popup;
    DisplayLoop loop(channel, popup);

    popup.state = 6;  // quiet time
    Dispatch(channel, "ERROR:held");
    ASSERT_TRUE(popup.WaitUntil(0, 1));
    const int asked = popup.StateAsked();
    ASSERT_TRUE(popup.WaitUntilAsked(asked + 1)) << "asked again while the quiet time lasts";
    EXPECT_EQ(popup.Shown(), Texts{});

    popup.state = 5;  // the quiet time is over; nobody says so
    EXPECT_TRUE(popup.WaitUntil(1, 1, 1000));
    EXPECT_EQ(popup.Shown(), Texts{"ERROR:held"});
    popup.EndCycle();
}

TEST(AlertDisplayLoopTest, HeldPopupsTurnedOffDuringOneAreDropped) {
    RecordingHost dispatchHost;
    CAlertChannel channel(dispatchHost);
    FakePopupHost popup;
    DisplayLoop loop(channel, popup);
    popup.state = 1;  // a locked session
    for (const char *text : {"ERROR:one", "WARNING:two", "INFO:three"}) Dispatch(channel, text);
    ASSERT_TRUE(popup.WaitUntil(0, 3));

    popup.state = 5;
    channel.LookAtHeldAlerts();
    ASSERT_TRUE(popup.WaitUntil(1, 3));
    const int toldOff = popup.ToldOff();
    popup.enabled = false;
    popup.EndCycle();
    ASSERT_TRUE(popup.WaitUntilToldOff(toldOff));
    EXPECT_FALSE(popup.WaitUntil(2, 0, 300));
    EXPECT_EQ(popup.Shown(), Texts{"ERROR:one"});

    // Nothing of them comes back once popups are on again.
    popup.enabled = true;
    Dispatch(channel, "INFO:four");
    ASSERT_TRUE(popup.WaitUntil(2, 4));
    EXPECT_EQ(popup.Shown(), (Texts{"ERROR:one", "INFO:four"}));
}

// A long quiet time ends in a few popups, not in one for every message held:
// the newest few, after one that sends the user to the history, which has
// them all.
TEST(AlertDisplayLoopTest, ALongHoldShowsTheNewestFewAndTellsHowManyMoreWait) {
    RecordingHost dispatchHost;
    CAlertChannel channel(dispatchHost);
    FakePopupHost popup;
    DisplayLoop loop(channel, popup);
    popup.state = 1;
    for (int i = 1; i <= 8; ++i) Dispatch(channel, "INFO:m" + std::to_string(i));
    ASSERT_TRUE(popup.WaitUntil(0, 8));

    popup.state = 5;
    channel.LookAtHeldAlerts();
    for (size_t shown = 1; shown <= 4; ++shown) {
        ASSERT_TRUE(popup.WaitUntil(shown, 8));
        popup.EndCycle();
    }
    EXPECT_FALSE(popup.WaitUntil(5, 0, 300));
    EXPECT_EQ(popup.Shown(), (Texts{TextShownWhole("5 more messages wait in Recent Messages."), "INFO:m6",
                                    "INFO:m7", "INFO:m8"}));
    EXPECT_EQ(popup.Seen(), (std::vector<std::uint64_t>{106, 107, 108})) << "the others stay new";
    EXPECT_EQ(dispatchHost.recorded.size(), 8u);

    // Outside quiet times every alert shows, however many wait in the queue.
    for (int i = 9; i <= 13; ++i) Dispatch(channel, "INFO:m" + std::to_string(i));
    for (size_t shown = 5; shown <= 9; ++shown) {
        ASSERT_TRUE(popup.WaitUntil(shown, 9));
        popup.EndCycle();
    }
    EXPECT_EQ(popup.Shown().back(), "INFO:m13");
    EXPECT_EQ(popup.Shown().size(), 9u);
}

}  // namespace
