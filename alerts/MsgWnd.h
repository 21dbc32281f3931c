// The popup that slides out of the taskbar's edge to show one alert.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "alerts/PopupLayout.h"
#include "core/LockRanks.h"
#include "win/Handles.h"
#include "win/Locks.h"
#include "win/Window.h"

// Found by this name from outside (tests, the harness).
constexpr char kPopupClassName[] = "BrimvaultPopup";

// Thread rule: every field but `done` belongs to the thread that created the
// window, which is the user-interface thread; its timers and handlers run
// there. ShowMessage and IsDone may be called from any thread: other threads'
// texts go through the user-interface thread's hand-over (win/UiThread.h).
class CMsgWnd : public win::Window {
public:
    // Creates both fonts and the hidden window.
    CMsgWnd();
    ~CMsgWnd() override;

    // Starts a new cycle with the text; a cycle in progress is cut off. Any
    // thread: off the window's own thread the work is handed to it, and done
    // is false before this returns. Without a window the text is dropped and
    // the popup stays done, and so off its thread while no frame takes the
    // hand-over. recordId, when not 0, is the history's record of the text:
    // it counts as seen once the text is on the screen, and only then.
    void ShowMessage(std::string text, int startDelayMs, std::uint64_t recordId = 0);
    bool IsDone() const { return done.load(); }
    // Manual-reset event, signalled exactly while IsDone is true: a thread
    // that waits for the end of a cycle blocks on it.
    HANDLE CycleOverEvent() const { return cycleOver_.Get(); }
    // Window thread only.
    void SetAlertIcon(HICON handle) { icon = handle; }
    void HidePopup();
    void StartSlide(int startDelayMs);

protected:
    bool PreCreateWindow(CREATESTRUCTA &cs) override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT &result) override;

private:
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnTimer(WPARAM id, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnEraseBackground(WPARAM, LPARAM);
    LRESULT OnLeftButtonDown(WPARAM, LPARAM);
    LRESULT OnLeftButtonUp(WPARAM, LPARAM);
    // A text on its way from another thread; it ends its own flight.
    struct HandedText;
    // Its arrival on the window's thread, and its end unreceived (dropped by
    // the hand-over, any thread): either way it is no longer in flight.
    void ReceiveHandedText(const HandedText &handed);
    void DropHandedText();

    // ShowMessage's work, on the window's thread.
    void BeginCycle(const std::string &text, int startDelayMs, std::uint64_t recordId);
    // Hides the window and stops the cycle's timers but the slide-in one.
    void HideKeepingSlideIn();
    void AdvanceSlideIn();
    void AdvanceSlideOut();
    // The cycle is over; done becomes true unless a handed-over text is
    // still on its way, which starts the next cycle.
    void FinishCycle();
    // Measures and fonts for the monitor's DPI; the fonts are made anew only
    // when it changed.
    void UseDpi(int dpi);
    // Sets done and the cycle-over event together; handOverLock_ held.
    void SetDone(bool value);

    HICON icon = nullptr;
    win::ScopedFont messageFont;
    win::ScopedFont titleFont;
    // Written on any thread under handOverLock_, read by IsDone on any thread.
    std::atomic<bool> done{true};
    win::ScopedHandle cycleOver_;
    int holdTime = 5000;
    ScreenRect extent;
    PopupMetrics metrics;  // at the DPI of the monitor the popup shows on; holds fullSize
    SlideDirection direction = SlideDirection::Up;
    std::uint64_t cycleRecord_ = 0;  // the record of the cycle's text, until the text shows

    // Texts handed over but not yet received. Kept with done under one lock,
    // so a cycle that ends while a handed-over text is in the queue cannot
    // report done to the caller who is waiting for that text's cycle.
    win::CriticalSectionLock handOverLock_{lockrank::kPopupHandOver, "handOverLock"};
    int textsInFlight_ = 0;
    // Texts on their way hold it weakly: one that arrives, or is dropped,
    // after the popup is gone does nothing.
    std::shared_ptr<CMsgWnd> self_{this, [](CMsgWnd *) {}};
};

// The one popup of the process; made before the application object.
extern CMsgWnd alertPopup;

class CAlertChannel;

// How long the start-up notice waits before it slides out.
constexpr int kStartupNoticeDelayMs = 1000;

// The start-up notice, when alerts are on: handed to the display loop, where
// it takes its turn with the alerts and waits with the held popups while the
// user must not be disturbed. Window thread.
void ShowStartupNotice();
// The same through the given channel (none: shown at once).
void ShowStartupNotice(CAlertChannel *channel);
