// The branding file: the product's name (also its service's name), the
// popup colour and the help pages' address. Read once at start-up, before
// anything uses the product's name.
#pragma once

#include <string>

struct ProductState;

// homeDir + "\conf\BVTrayBranding.conf".
std::string BrandingPath(const std::string &homeDir);

// Sets the popup colour to its default, then reads the file into state as far
// as its elements go: Config gives the names, PopupWindowColor the colour,
// and Help (read only when Icon and Image are present) the help address.
void ReadBranding(const std::string &homeDir, ProductState &state);
void ReadBranding();  // on productState and the home directory
