// The one way other threads hand work to the user-interface thread: a task
// posted to the hidden frame and run by its window procedure, in the order
// the tasks were handed over. A window of the thread rather than a
// message-only one, which the Windows 95 family does not have.
//
// The first frame made (win/FrameWnd.h) takes the tasks while it lives; its
// thread is the user-interface thread. Tasks still on their way when it is
// destroyed are dropped, never run.
//
// Thread rules: any thread.
#pragma once

#include <windows.h>

#include <functional>

namespace win {

// True when the caller is the thread of the frame that takes the tasks;
// false while there is none.
bool OnUserInterfaceThread();

// Runs task(context) later on the user-interface thread. Nothing is
// allocated. False when it cannot be handed over (no frame, a full queue):
// the task then never runs.
bool PostToUserInterfaceThread(void (*task)(void *), void *context);
// The same for any callable, which is kept on the heap until it ran.
bool PostToUserInterfaceThread(std::function<void()> task);
// Runs the task at once on the user-interface thread, else hands it over.
bool RunOnUserInterfaceThread(std::function<void()> task);

namespace handover {

// The frame's side. Attach makes the window the tasks' target unless one is
// already; Detach, on its thread, drops the tasks on their way.
void Attach(HWND window);
void Detach(HWND window);
// Runs a task when the message is one of the hand-over's; false otherwise.
bool Run(UINT message, WPARAM wp, LPARAM lp);

}  // namespace handover

}  // namespace win
