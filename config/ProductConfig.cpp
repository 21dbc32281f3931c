#include "config/ProductConfig.h"

#include <tinyxml2.h>
#include <windows.h>

#include "config/ConsoleConfig.h"
#include "config/Platform.h"
#include "core/ProductState.h"

std::string ProductConfigPath(const std::string &homeDir) { return homeDir + "\\conf\\BVConfiguration.conf"; }

void ReadConfiguration(const std::string &homeDir, ProductState &state) {
    tinyxml2::XMLDocument document;
    if (document.LoadFile(ProductConfigPath(homeDir).c_str()) == tinyxml2::XML_SUCCESS) {
        const tinyxml2::XMLElement *root = document.FirstChildElement("Brimvault");
        const tinyxml2::XMLElement *configuration = root ? root->FirstChildElement("Configuration") : nullptr;
        const tinyxml2::XMLElement *module =
            configuration ? configuration->FirstChildElement("Module") : nullptr;
        // Some other program's XML: its web console settings are not ours.
        if (module == nullptr) return;
    }
    // A file that does not load as XML is the older line form: read on.
    const DWORD start = GetTickCount();
    ReadConsoleSettings(homeDir, state, [start] { return GetTickCount() - start > 10000; });
}

void ReadConfiguration() { ReadConfiguration(GetHomeDirectory(), productState); }
