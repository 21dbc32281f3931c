// The product configuration file: any bytes are loaded as the program loads
// them, and only an XML document (an element) without our element path
// Brimvault, Configuration, Module keeps the web console settings from being
// read.
#include <tinyxml2.h>

#include "Check.h"
#include "config/ProductConfigRules.h"

namespace {

// The first child element of that name, found by walking every child node,
// apart from the library's own lookup.
const tinyxml2::XMLElement *FirstNamed(const tinyxml2::XMLNode *parent, const char *name) {
    for (const tinyxml2::XMLNode *node = parent->FirstChild(); node != nullptr; node = node->NextSibling()) {
        const tinyxml2::XMLElement *element = node->ToElement();
        if (element != nullptr && std::string(element->Name()) == name) return element;
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    tinyxml2::XMLDocument document;
    const bool loaded = document.Parse(reinterpret_cast<const char *>(data), size) == tinyxml2::XML_SUCCESS;
    const bool follow = ConsoleSettingsFollow(loaded, document);
    if (!loaded) {
        FUZZ_CHECK(follow);
        return 0;
    }
    // Only a document with an element speaks for or against our console.
    const tinyxml2::XMLElement *root = FirstNamed(&document, "Brimvault");
    const tinyxml2::XMLElement *configuration = root ? FirstNamed(root, "Configuration") : nullptr;
    const tinyxml2::XMLElement *module = configuration ? FirstNamed(configuration, "Module") : nullptr;
    bool anyElement = false;
    for (const tinyxml2::XMLNode *node = document.FirstChild(); node != nullptr; node = node->NextSibling())
        anyElement = anyElement || node->ToElement() != nullptr;
    FUZZ_CHECK(follow == (!anyElement || module != nullptr));
    return 0;
}
