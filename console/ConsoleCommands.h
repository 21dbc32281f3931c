// The web console, help and About commands of the tray menu, on the running
// program's state. User-interface thread only.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>

// Opens the web console in the browser; when the engine does not run, asks
// first in a box owned by `owner` (the main frame). A console protocol other
// than http or https opens nothing, and a box owned by `owner` says why.
void OpenWebConsole(HWND owner);

// Opens the branding file's help address, or else the help pages installed
// under the home, in the browser. A help address that is not an http or https
// address opens nothing, and a box owned by the main window says why.
void OpenHelp();

// Shows the About box modally, owned by the application's main window.
void ShowAboutBox();

// ShellExecuteExA's shape, so that a test can stand in for the shell.
typedef BOOL(WINAPI *ShellExecuteFunction)(SHELLEXECUTEINFOA *);

// Opens the target with the shell's handler for it, maximized; a failure
// shows nothing. Returns once the handler has been handed the target.
void OpenThroughShell(const std::string &target, ShellExecuteFunction execute = ShellExecuteExA);
