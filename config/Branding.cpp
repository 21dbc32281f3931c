/*
 * Gives the product state its branding in two layers: a built-in popup colour, then whatever the
 * branding document overrides.
 */
#include "config/Branding.h"

#include <tinyxml2.h>

#include "config/BrandingRules.h"
#include "config/Platform.h"
#include "core/ProductState.h"

std::string BrandingPath(const std::string &homeDir) { return homeDir + "\\conf\\BVTrayBranding.conf"; }

void ReadBranding(const std::string &homeDir, ProductState &state) {
    // Set before loading: a failed load returns early, leaving this default.
    state.popupColor = PopupColor{172, 24, 32};

    tinyxml2::XMLDocument document;
    if (document.LoadFile(BrandingPath(homeDir).c_str()) != tinyxml2::XML_SUCCESS) return;
    ApplyBranding(document, state);
}

void ReadBranding() { ReadBranding(GetHomeDirectory(), productState); }
