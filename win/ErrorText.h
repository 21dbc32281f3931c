// The system's own words for an error code.
#pragma once

#include <windows.h>

#include <string>

namespace win {

// The system's text for `code` in the user's language, without the line end
// it comes with; empty when the system has none.
std::string SystemErrorText(DWORD code);

}  // namespace win
