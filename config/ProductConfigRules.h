// The product configuration file's one decision, apart from loading the file
// and reading the console settings, so that it builds and is tested anywhere.
#pragma once

namespace tinyxml2 {
class XMLDocument;
}

// True when the web console settings are to be read: the file did not load
// as an XML document (it is missing, empty, unreadable or the older line
// form), or it is one with the element path Brimvault, Configuration, Module.
// Some other program's XML does not speak for our console.
bool ConsoleSettingsFollow(bool loaded, const tinyxml2::XMLDocument &document);
