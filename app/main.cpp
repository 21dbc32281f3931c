#include <windows.h>

#include "app/TrayApp.h"

// The application object: one static instance, made before WinMain runs.
static CTrayApp theApp;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return theApp.Run(); }
