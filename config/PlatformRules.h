// Pure decisions about the platform and the install: the platform's name,
// the family test, the cuts of the program's path and of the browser's
// registered command. No Windows calls here; Platform.cpp feeds them.
#pragma once

#include <string>

// The name of a Windows version, from the version record's platform
// identifier and major and minor numbers. False when no name fits (Windows
// Server 2003 and every later NT version): the caller keeps the old name.
bool PlatformNameFor(unsigned long platformId, unsigned long major, unsigned long minor, std::string &name);

// True for "Windows95", "Windows98", "WindowsME" and "Win32". Every other
// name, the empty one included, is the NT family.
bool IsWindows9xFamilyName(const std::string &platformName);

// The text after the last backslash; the whole text when there is none.
std::string TextAfterLastBackslash(const std::string &path);

// The text before the last backslash; the whole text when there is none.
std::string TextBeforeLastBackslash(const std::string &path);

// The browser's program path, in lower case, from the command registered for
// opening web addresses; empty when no path can be found. Rules, first that
// applies:
// 1. From the character before the first ":" (the drive letter) to the end
//    of the first ".exe" that ends the name (followed by the end, a quote or
//    white space), when that ".exe" lies after the ":".
// 2. A command that begins with a double quote: the text up to the next one.
// 3. The text up to the end of the first ".exe" that ends the name.
// An ".exe" inside a folder name ("x.exec") never ends the path: cutting
// there would name some other program.
std::string BrowserPathFromCommand(const std::string &command);
