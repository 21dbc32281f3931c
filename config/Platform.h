// The running Windows version, the install's paths and the default browser.
// Every path the program builds is the home directory followed by a part that
// begins with a backslash; no directory here ends with one.
#pragma once

#include <windows.h>

#include <string>

struct ProductState;

// Names the Windows version in state.platformName; a version without a name
// leaves it as it was. False when the version cannot be read at all.
bool DetectPlatform(ProductState &state);
bool DetectPlatform();  // on productState

// True when productState.platformName is one of the Windows 95 family's.
bool IsWindows9xFamily();

// The running program's file name, its folder, and the folder above that
// (the product's home). Each call reads the program's path anew.
std::string GetOwnExeName();
std::string GetOwnDirectory();
std::string GetHomeDirectory();

bool FileExists(const std::string &path);
bool DirectoryExists(const std::string &path);

// True when apache, php and htmlgui are all directories below homeDir.
bool IsWebConsoleInstalled(const std::string &homeDir);
bool IsWebConsoleInstalled();  // below GetHomeDirectory()

// The default browser's program path in lower case, or empty, from the
// command registered under root for opening http addresses (or, when that
// key is absent, HTML files).
std::string FindDefaultBrowser(HKEY root);
std::string FindDefaultBrowser();  // under HKEY_LOCAL_MACHINE
