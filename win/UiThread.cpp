/*
 * Passes work to one window's thread through its message queue. A post carries either a bare
 * function and its context or a pointer to a callable on the heap, and Run tells them apart by
 * message number. Attach sets the target window and its thread id, Detach clears them, and without
 * a target posts are refused.
 */
#include "win/UiThread.h"

#include <atomic>
#include <memory>

namespace win {

namespace {

// A task and its context, nothing to free.
constexpr UINT kPlainTask = WM_APP + 0x3E0;
// A std::function of the heap: freed once run, or dropped.
constexpr UINT kHeldTask = WM_APP + 0x3E1;

std::atomic<HWND> target{nullptr};
std::atomic<DWORD> targetThread{0};

void RunHeld(void *task) {
    // Owned before the call, so that the task is freed even if it throws.
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()> *>(task));
    (*owned)();
}

}  // namespace

bool OnUserInterfaceThread() {
    const DWORD thread = targetThread.load();
    return thread != 0 && thread == GetCurrentThreadId();
}

bool PostToUserInterfaceThread(void (*task)(void *), void *context) {
    HWND window = target.load();
    if (window == nullptr || task == nullptr) return false;
    return PostMessageA(window, kPlainTask, reinterpret_cast<WPARAM>(task),
                        reinterpret_cast<LPARAM>(context)) != FALSE;
}

bool PostToUserInterfaceThread(std::function<void()> task) {
    HWND window = target.load();
    if (window == nullptr || !task) return false;
    auto held = std::make_unique<std::function<void()>>(std::move(task));
    if (!PostMessageA(window, kHeldTask, 0, reinterpret_cast<LPARAM>(held.get()))) return false;
    // Ownership passes only after a successful post. The receiver may already have deleted the
    // task here, which is harmless as release() only forgets the pointer.
    held.release();  // the frame's thread frees it
    return true;
}

bool RunOnUserInterfaceThread(std::function<void()> task) {
    if (!OnUserInterfaceThread()) return PostToUserInterfaceThread(std::move(task));
    if (task) task();
    return true;
}

namespace handover {

void Attach(HWND window) {
    HWND none = nullptr;
    // Succeeds only from null, so a second window leaves the first as the target.
    if (target.compare_exchange_strong(none, window))
        targetThread.store(GetWindowThreadProcessId(window, nullptr));
}

void Detach(HWND window) {
    if (window == nullptr || target.load() != window) return;
    // Cleared before the queue is drained, so that posts begun later are refused. Plain tasks own
    // nothing and need no freeing.
    target.store(nullptr);
    targetThread.store(0);
    MSG msg;
    while (PeekMessageA(&msg, window, kHeldTask, kHeldTask, PM_REMOVE))
        delete reinterpret_cast<std::function<void()> *>(msg.lParam);
}

bool Run(UINT message, WPARAM wp, LPARAM lp) {
    if (message == kPlainTask) {
        reinterpret_cast<void (*)(void *)>(wp)(reinterpret_cast<void *>(lp));
        return true;
    }
    if (message == kHeldTask) {
        RunHeld(reinterpret_cast<void *>(lp));
        return true;
    }
    return false;
}

}  // namespace handover

}  // namespace win
