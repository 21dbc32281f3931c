// What the branding document sets, apart from loading the file, so that the
// decisions build and are tested anywhere.
#pragma once

namespace tinyxml2 {
class XMLDocument;
}
struct ProductState;

// Takes into state what a loaded branding document gives, as far as its
// elements go: Config gives the names, PopupWindowColor the colour, and Help
// (read only when Icon and Image are present) the help address. The colour's
// default is the caller's to set first.
void ApplyBranding(const tinyxml2::XMLDocument &document, ProductState &state);
