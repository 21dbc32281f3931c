// Texts of the tray icon, kept apart from the shell calls.
#pragma once

#include <cstddef>
#include <string>

// The shell's tooltip field holds this many bytes, its terminating zero included.
constexpr std::size_t kTrayTipField = 128;

// Fits a tooltip into the shell's field: longer texts are cut at 127 bytes.
std::string ClipTrayTip(const std::string &text);
