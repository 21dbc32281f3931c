#include "config/BrandingRules.h"

#include <tinyxml2.h>

#include "config/LineForm.h"
#include "core/ProductState.h"

namespace {

// Reads a colour part as a decimal "%d" read would; an attribute that is
// missing or does not begin with a number leaves the part alone. Our own
// reading: the library's also takes "0x" numbers as hexadecimal.
void ReadColorPart(const tinyxml2::XMLElement *element, const char *name, int &part) {
    const char *text = element->Attribute(name);
    if (text != nullptr) ScanDecimalInt(text, part);
}

}  // namespace

void ApplyBranding(const tinyxml2::XMLDocument &document, ProductState &state) {
    const tinyxml2::XMLElement *root = document.FirstChildElement("Brimvault");
    const tinyxml2::XMLElement *branding = root ? root->FirstChildElement("Branding") : nullptr;
    const tinyxml2::XMLElement *config = branding ? branding->FirstChildElement("Config") : nullptr;
    if (config == nullptr) return;

    // The name is also the engine's service name: an empty one would name no
    // service, so a missing or empty attribute keeps the name we have.
    const char *name = config->Attribute("BVServiceName");
    if (name != nullptr && *name != '\0') state.productName = name;
    state.webServerServiceName = state.productName + "_WebServer";
    state.appTitle = state.productName + " 2.4";

    const tinyxml2::XMLElement *color = branding->FirstChildElement("PopupWindowColor");
    if (color == nullptr) return;
    ReadColorPart(color, "R", state.popupColor.red);
    ReadColorPart(color, "G", state.popupColor.green);
    ReadColorPart(color, "B", state.popupColor.blue);

    // Help counts only in a file that also carries Icon and Image.
    if (branding->FirstChildElement("Icon") == nullptr) return;
    if (branding->FirstChildElement("Image") == nullptr) return;
    const tinyxml2::XMLElement *help = branding->FirstChildElement("Help");
    if (help == nullptr) return;
    const char *url = help->Attribute("URL");
    state.helpUrl = url != nullptr ? url : "";
}
