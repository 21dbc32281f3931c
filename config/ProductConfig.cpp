/*
 * Loads the product configuration, lets its shape decide whether to go on, and then has the
 * console settings read into the caller's state with a time check.
 */
#include "config/ProductConfig.h"

#include <tinyxml2.h>
#include <windows.h>

#include "config/ConsoleConfig.h"
#include "config/Platform.h"
#include "config/ProductConfigRules.h"
#include "core/ProductState.h"

std::string ProductConfigPath(const std::string &homeDir) { return homeDir + "\\conf\\BVConfiguration.conf"; }

void ReadConfiguration(const std::string &homeDir, ProductState &state) {
    tinyxml2::XMLDocument document;
    const bool loaded = document.LoadFile(ProductConfigPath(homeDir).c_str()) == tinyxml2::XML_SUCCESS;
    if (!ConsoleSettingsFollow(loaded, document)) return;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps to zero; the callback turns
    // true once more than 10000 ms have passed.
    ReadConsoleSettings(homeDir, state, [start] { return GetTickCount() - start > 10000; });
}

void ReadConfiguration() { ReadConfiguration(GetHomeDirectory(), productState); }
