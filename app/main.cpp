#include <windows.h>

#include "app/TrayApp.h"

// The application object: one static instance, made before WinMain runs.
static CTrayApp theApp;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int code = theApp.Run();
    // A worker that the end could not stop (a connection being read, a box
    // not yet answered) may still use the process-wide objects: end here,
    // before the run-time would destroy them under it.
    ExitProcess(static_cast<UINT>(code));
}
