/*
 * Walks down the parsed document one element at a time, passing a null on when a level is absent,
 * after letting a document without a root element through.
 */
#include "config/ProductConfigRules.h"

#include <tinyxml2.h>

bool ConsoleSettingsFollow(bool loaded, const tinyxml2::XMLDocument &document) {
    if (!loaded || document.RootElement() == nullptr) return true;
    const tinyxml2::XMLElement *root = document.FirstChildElement("Brimvault");
    const tinyxml2::XMLElement *configuration = root ? root->FirstChildElement("Configuration") : nullptr;
    return configuration != nullptr && configuration->FirstChildElement("Module") != nullptr;
}
