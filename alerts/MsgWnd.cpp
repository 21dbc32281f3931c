#include "alerts/MsgWnd.h"

#include <memory>

#include "alerts/AlertChannel.h"
#include "alerts/MessageRecorder.h"
#include "alerts/QuietTime.h"
#include "core/ProductState.h"
#include "win/Dpi.h"
#include "win/UiThread.h"

CMsgWnd alertPopup;

namespace {

enum PopupTimer : UINT_PTR {
    kSlideInTimer = 100,
    kHoldTimer = 101,
    kSlideOutTimer = 102,
};
constexpr UINT kStepIntervalMs = 10;

RECT ToRect(const ScreenRect &r) { return RECT{r.left, r.top, r.right, r.bottom}; }

COLORREF PopupColorRef() {
    const PopupColor &c = productState.popupColor;
    return RGB(c.red & 0xFF, c.green & 0xFF, c.blue & 0xFF);
}

// Tells screen readers that an alert appeared; they read the popup's text,
// which is the alert. Looked up at run time: the Windows 95 family before
// Windows 98 has no accessibility events.
void RaiseAlertEvent(HWND popup) {
    using EventRaiser = void(WINAPI *)(DWORD, HWND, LONG, LONG);
    static const EventRaiser raise = reinterpret_cast<EventRaiser>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("user32.dll"), "NotifyWinEvent")));
    if (raise != nullptr) raise(EVENT_SYSTEM_ALERT, popup, OBJID_CLIENT, CHILDID_SELF);
}

void DrawTextIn(HDC dc, const std::string &text, RECT rect, HFONT font, COLORREF color, UINT format) {
    win::ScopedSelect selected(
        dc, font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, color);
    // The engine's text and the branded title are text: "R&D" is not a mnemonic.
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_NOPREFIX);
}

}  // namespace

struct CMsgWnd::HandedText {
    HandedText(std::weak_ptr<CMsgWnd> to, std::string what, int delayMs, std::uint64_t id)
        : popup(std::move(to)), text(std::move(what)), startDelayMs(delayMs), recordId(id) {}
    HandedText(const HandedText &) = delete;
    HandedText &operator=(const HandedText &) = delete;
    // Dropped before it arrived (no frame took it, or the frame went first):
    // nobody may wait for a cycle that cannot come.
    ~HandedText() {
        if (received) return;
        if (const std::shared_ptr<CMsgWnd> to = popup.lock()) to->DropHandedText();
    }
    void Arrive() {
        received = true;
        if (const std::shared_ptr<CMsgWnd> to = popup.lock()) to->ReceiveHandedText(*this);
    }

    std::weak_ptr<CMsgWnd> popup;
    std::string text;
    int startDelayMs;
    std::uint64_t recordId;
    bool received = false;
};

CMsgWnd::CMsgWnd() : cycleOver_(CreateEventA(nullptr, TRUE, TRUE, nullptr)) {
    UseDpi(win::SystemDpi());
    win::Window::RegisterWindowClass(kPopupClassName, 0, nullptr, nullptr, nullptr);
    // Should the window not be made, ShowMessage drops every text and the
    // popup stays done, so nobody waits for a cycle that cannot come.
    Create(kPopupClassName, "", 0, 0, RECT{0, 0, 0, 0}, nullptr, nullptr);
}

CMsgWnd::~CMsgWnd() {
    // Texts still on their way find no popup.
    self_.reset();
    Destroy();
}

bool CMsgWnd::PreCreateWindow(CREATESTRUCTA &cs) {
    cs.style = static_cast<LONG>(WS_POPUP | WS_BORDER);
    cs.dwExStyle |= WS_EX_TOOLWINDOW;  // no taskbar button
    return true;
}

void CMsgWnd::ShowMessage(std::string text, int startDelayMs, std::uint64_t recordId) {
    // Read once: the window may go away on its own thread meanwhile.
    const win::Wnd window(Handle());
    if (window.Handle() == nullptr || !window.Exists()) {
        // Its creation failed, or the program is ending.
        win::ScopedLock hold(&handOverLock_);
        textsInFlight_ = 0;
        SetDone(true);
        return;
    }
    if (window.IsOwnThread()) {
        BeginCycle(text, startDelayMs, recordId);
        return;
    }
    {
        win::ScopedLock hold(&handOverLock_);
        ++textsInFlight_;
        SetDone(false);
    }
    // Should the hand-over not take it, the text is dropped as it goes out
    // of scope here, and the popup is done again unless other texts follow.
    auto handed = std::make_shared<HandedText>(self_, std::move(text), startDelayMs, recordId);
    win::PostToUserInterfaceThread([handed] { handed->Arrive(); });
}

void CMsgWnd::ReceiveHandedText(const HandedText &handed) {
    if (!Exists() || !IsOwnThread()) {
        // The window went meanwhile, or is not one of the user-interface
        // thread's: the text cannot show.
        DropHandedText();
        return;
    }
    {
        win::ScopedLock hold(&handOverLock_);
        if (textsInFlight_ > 0) --textsInFlight_;
    }
    BeginCycle(handed.text, handed.startDelayMs, handed.recordId);
}

void CMsgWnd::DropHandedText() {
    win::ScopedLock hold(&handOverLock_);
    // The count may have been cleared already, when the window went.
    if (textsInFlight_ > 0) --textsInFlight_;
    if (textsInFlight_ == 0) SetDone(true);
}

void CMsgWnd::BeginCycle(const std::string &text, int startDelayMs, std::uint64_t recordId) {
    {
        win::ScopedLock hold(&handOverLock_);
        SetDone(false);
    }
    // A text cut off before it showed stays unseen.
    cycleRecord_ = recordId;
    // The text first: the first slide step may be taken at once.
    SetText(PopupBodyText(text));
    StartSlide(startDelayMs);
}

void CMsgWnd::FinishCycle() {
    win::ScopedLock hold(&handOverLock_);
    if (textsInFlight_ == 0) SetDone(true);
}

void CMsgWnd::SetDone(bool value) {
    handOverLock_.AssertHeld();
    done = value;
    if (value) {
        SetEvent(cycleOver_.Get());
    } else {
        ResetEvent(cycleOver_.Get());
    }
}

void CMsgWnd::UseDpi(int dpi) {
    if (messageFont && titleFont && dpi == metrics.dpi) return;
    metrics = PopupMetricsForDpi(dpi);
    // The system's fonts come at its own DPI.
    NONCLIENTMETRICSA system = {};
    system.cbSize = sizeof(system);
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(system), &system, 0)) return;
    const int systemDpi = win::SystemDpi();
    LOGFONTA message = system.lfStatusFont;
    message.lfHeight = ScaleFontHeight(message.lfHeight, systemDpi, dpi);
    messageFont.Attach(CreateFontIndirectA(&message));
    LOGFONTA title = system.lfMessageFont;
    title.lfHeight = metrics.titleFontHeight;
    title.lfWeight = FW_BOLD;
    title.lfUnderline = FALSE;
    titleFont.Attach(CreateFontIndirectA(&title));
}

void CMsgWnd::HidePopup() {
    StopTimer(kSlideInTimer);
    HideKeepingSlideIn();
}

void CMsgWnd::HideKeepingSlideIn() {
    StopTimer(kHoldTimer);
    StopTimer(kSlideOutTimer);
    Show(SW_HIDE);
}

void CMsgWnd::StartSlide(int startDelayMs) {
    // A short delay (a negative one too) is taken as none: the first step is
    // taken here, and the timer runs only for the steps after it.
    const bool delayed = !SlideStartsAtOnce(startDelayMs, USER_TIMER_MINIMUM);
    // A longer delay runs from here, and the rest of the set-up is done while
    // it runs (its timer can't fire before this returns). Set again, the
    // timer replaces the slide-in of a cycle that is cut off.
    if (delayed) {
        StartTimer(kSlideInTimer, static_cast<UINT>(startDelayMs));
    } else {
        StopTimer(kSlideInTimer);
    }
    HideKeepingSlideIn();
    RECT work = {};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
        work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    UseDpi(win::MonitorDpi(work));
    const SlidePlan plan = PlanSlide(ScreenSize{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                                     ScreenRect{work.left, work.top, work.right, work.bottom}, metrics);
    extent = plan.extent;
    direction = plan.direction;
    if (!delayed) AdvanceSlideIn();
}

void CMsgWnd::AdvanceSlideIn() {
    switch (StepSlideIn(extent, direction, metrics)) {
        case SlideInStep::FirstShow:
            StartTimer(kSlideInTimer, kStepIntervalMs);
            SetPos(HWND_TOPMOST, ToRect(extent), SWP_NOACTIVATE | SWP_SHOWWINDOW);
            RaiseAlertEvent(hwnd_);
            // On the screen now: the user has had the text in front of them.
            if (cycleRecord_ != 0 && IsVisible()) messageRecorder.MarkSeen(cycleRecord_);
            cycleRecord_ = 0;
            break;
        case SlideInStep::Full:
            StopTimer(kSlideInTimer);
            StartTimer(kHoldTimer, static_cast<UINT>(holdTime));
            break;
        case SlideInStep::Grow:
            SetPos(nullptr, ToRect(extent), SWP_NOACTIVATE | SWP_NOZORDER);
            break;
    }
}

void CMsgWnd::AdvanceSlideOut() {
    switch (StepSlideOut(extent, direction, metrics)) {
        case SlideOutStep::Finished:
            HidePopup();
            FinishCycle();
            break;
        case SlideOutStep::Shrink:
            SetPos(nullptr, ToRect(extent), SWP_NOACTIVATE | SWP_NOZORDER);
            break;
    }
}

bool CMsgWnd::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT &result) {
    static const win::MessageBinding<CMsgWnd> kMap[] = {
        {WM_PAINT, &CMsgWnd::OnPaint},
        {WM_TIMER, &CMsgWnd::OnTimer},
        {WM_MOUSEMOVE, &CMsgWnd::OnMouseMove},
        {WM_ERASEBKGND, &CMsgWnd::OnEraseBackground},
        {WM_LBUTTONDOWN, &CMsgWnd::OnLeftButtonDown},
        {WM_LBUTTONUP, &CMsgWnd::OnLeftButtonUp},
    };
    return win::DispatchFromMap(this, kMap, msg, wp, lp, result);
}

LRESULT CMsgWnd::OnTimer(WPARAM id, LPARAM) {
    switch (id) {
        case kSlideInTimer:
            AdvanceSlideIn();
            break;
        case kHoldTimer:
            StopTimer(kHoldTimer);
            StartTimer(kSlideOutTimer, kStepIntervalMs);
            break;
        case kSlideOutTimer:
            AdvanceSlideOut();
            break;
        default:
            break;
    }
    return 0;
}

LRESULT CMsgWnd::OnMouseMove(WPARAM, LPARAM) { return 0; }

LRESULT CMsgWnd::OnLeftButtonDown(WPARAM, LPARAM) { return 0; }

LRESULT CMsgWnd::OnLeftButtonUp(WPARAM, LPARAM) {
    FinishCycle();
    HidePopup();
    return 0;
}

// Painting covers the whole window, so erasing first would only flicker.
LRESULT CMsgWnd::OnEraseBackground(WPARAM, LPARAM) { return 1; }

LRESULT CMsgWnd::OnPaint(WPARAM, LPARAM) {
    const COLORREF color = PopupColorRef();
    const PopupMetrics &m = metrics;
    const int width = m.fullSize.width;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (dc != nullptr) {
        win::ScopedBrush band(CreateSolidBrush(color));
        win::ScopedBrush white(CreateSolidBrush(RGB(255, 255, 255)));
        SetBkMode(dc, TRANSPARENT);

        RECT title = {0, 0, width, m.titleBandHeight};
        FillRect(dc, &title, band.Get());
        RECT body = {0, m.titleBandHeight, width, m.bodyBottom};
        FillRect(dc, &body, white.Get());
        if (icon != nullptr) DrawIcon(dc, m.iconLeft, m.iconTop, icon);
        DrawTextIn(dc, productState.appTitle, ToRect(m.titleText), titleFont.Get(), RGB(255, 255, 255),
                   DT_CENTER | DT_VCENTER | DT_WORDBREAK);
        DrawTextIn(dc, GetText(), ToRect(m.bodyText), messageFont.Get(), RGB(0, 0, 0), DT_WORDBREAK);
        // Taller than the window: only the part down to its lower edge shows.
        RECT bottom = {0, m.bodyBottom, width, m.bodyBottom + m.bottomBandHeight};
        FillRect(dc, &bottom, band.Get());
        EndPaint(hwnd_, &ps);
    }

    // The frame goes over the border too, so it is drawn on the window's DC.
    win::ScopedWindowDC windowDc(hwnd_, GetWindowDC(hwnd_));
    if (windowDc.Get() != nullptr) {
        win::ScopedPen pen(CreatePen(PS_INSIDEFRAME, GetSystemMetrics(SM_CXBORDER), color));
        win::ScopedSelect penSelected(windowDc.Get(), pen.Get());
        win::ScopedSelect brushSelected(windowDc.Get(), GetStockObject(HOLLOW_BRUSH));
        Rectangle(windowDc.Get(), 0, 0, m.fullSize.width, m.fullSize.height);
    }
    return 0;
}

void ShowStartupNotice() { ShowStartupNotice(productState.alertChannel); }

void ShowStartupNotice(CAlertChannel *channel) {
    if (!productState.alertsEnabled) return;
    const std::string notice = StartupNoticeText(productState.productName);
    // In the display loop's order: an alert that came first shows first, and
    // neither cuts the other short.
    if (channel != nullptr) {
        channel->QueueNotice(notice);
        return;
    }
    alertPopup.ShowMessage(TextShownWhole(notice), kStartupNoticeDelayMs);
}
