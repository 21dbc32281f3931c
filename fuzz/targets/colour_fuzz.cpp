// The popup colour's reading: each part is read the way a formatted "%d"
// read takes a decimal integer, and an attribute that does not begin with a
// number leaves the part as it was. Checked against the C library's strtol,
// directly and through a branding document that carries the text.
#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "Check.h"
#include "config/BrandingRules.h"
#include "config/LineForm.h"
#include "core/ProductState.h"

namespace {

// What "%d" gives: false when no digits follow the blanks and the sign, or
// the number does not fit an int.
bool StrtolInt(const std::string &text, int &value) {
    const char *start = text.c_str();
    char *end = nullptr;
    errno = 0;
    const long read = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE || read > INT_MAX || read < INT_MIN) return false;
    // strtol also reads "+" or "-" alone as no number, like "%d".
    value = static_cast<int>(read);
    return true;
}

// Text that an XML attribute carries as it is, without references.
bool PlainAttributeText(const std::string &text) {
    for (unsigned char c : text)
        if (c < 0x20 || c >= 0x7f || c == '<' || c == '&' || c == '"') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // An attribute's text is a C string: it ends at the first NUL.
    std::string text = fuzz::Bytes(data, size);
    text = text.substr(0, text.find('\0'));

    int scanned = 172;
    const bool read = ScanDecimalInt(text, scanned);
    int expected = 172;
    const bool expectedRead = StrtolInt(text, expected);
    FUZZ_CHECK(read == expectedRead);
    FUZZ_CHECK(scanned == expected);

    if (!PlainAttributeText(text)) return 0;
    tinyxml2::XMLDocument document;
    const std::string xml = "<Brimvault><Branding><Config BVServiceName=\"Acme\"/><PopupWindowColor R=\"" +
                            text + "\" G=\"" + text + "\"/></Branding></Brimvault>";
    FUZZ_CHECK(document.Parse(xml.c_str(), xml.size()) == tinyxml2::XML_SUCCESS);
    ProductState state;
    state.popupColor = PopupColor{172, 24, 32};
    ApplyBranding(document, state);
    FUZZ_CHECK(state.popupColor.red == expected);
    FUZZ_CHECK(state.popupColor.green == (expectedRead ? expected : 24));
    FUZZ_CHECK(state.popupColor.blue == 32);
    return 0;
}
