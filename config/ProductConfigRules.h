// The product configuration file's one decision, apart from loading the file
// and reading the console settings, so that it builds and is tested anywhere.
#pragma once

namespace tinyxml2 {
class XMLDocument;
}

// True when the web console settings are to be read: the file is not an XML
// document (missing, empty, unreadable, or the older line form), or it is one
// with the element path Brimvault, Configuration, Module. Some other
// program's XML does not speak for our console.
//
// A document is one element with what surrounds it. The library also loads
// text with no element at all (a stray closing tag, a declaration or a
// comment alone) without complaint; such a file is no other program's XML,
// and the older line form can look like that to the library.
bool ConsoleSettingsFollow(bool loaded, const tinyxml2::XMLDocument &document);
