// The branding file: whatever a loaded document holds, the names stay usable
// and derived from one another, and the colour and the help address are set
// only where the elements before them were found.
#include <tinyxml2.h>

#include "Check.h"
#include "config/BrandingRules.h"
#include "core/ProductState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char *>(data), size) != tinyxml2::XML_SUCCESS) return 0;

    ProductState state;
    state.popupColor = PopupColor{172, 24, 32};
    ApplyBranding(document, state);

    const tinyxml2::XMLElement *root = document.FirstChildElement("Brimvault");
    const tinyxml2::XMLElement *branding = root ? root->FirstChildElement("Branding") : nullptr;
    const tinyxml2::XMLElement *config = branding ? branding->FirstChildElement("Config") : nullptr;

    // The product's name is the engine's service name: never empty.
    FUZZ_CHECK(!state.productName.empty());
    if (config == nullptr) {
        FUZZ_CHECK(state.productName == "Brimvault");
        FUZZ_CHECK(state.webServerServiceName == "Brimvault_WebServer");
        FUZZ_CHECK(state.appTitle.empty());
    } else {
        const char *name = config->Attribute("BVServiceName");
        FUZZ_CHECK(state.productName == (name != nullptr && *name != '\0' ? name : "Brimvault"));
        FUZZ_CHECK(state.webServerServiceName == state.productName + "_WebServer");
        FUZZ_CHECK(state.appTitle == state.productName + " 2.4");
    }

    const bool colourRead = config != nullptr && branding->FirstChildElement("PopupWindowColor") != nullptr;
    if (!colourRead) {
        FUZZ_CHECK(state.popupColor.red == 172 && state.popupColor.green == 24 &&
                   state.popupColor.blue == 32);
    }
    const bool helpRead = colourRead && branding->FirstChildElement("Icon") != nullptr &&
                          branding->FirstChildElement("Image") != nullptr &&
                          branding->FirstChildElement("Help") != nullptr;
    if (!helpRead) {
        FUZZ_CHECK(state.helpUrl.empty());
    } else {
        const char *url = branding->FirstChildElement("Help")->Attribute("URL");
        FUZZ_CHECK(state.helpUrl == (url != nullptr ? url : ""));
    }
    return 0;
}
