// Whatever reads is written back as a file that reads as the same value (text repaired to UTF-8
// aside), in XML that is valid text, and without growing out of proportion.

#include "FuzzSupport.h"

#include <Base/PropertyList.h>
#include <Base/Utf8.h>
#include <Base/XmlPropertyList.h>

#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "round trip: %s\n", what);
        std::abort();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = platform::propertyListFromBytes(bytes);
    if (!value)
        return 0;
    std::string written = platform::propertyListBytes(*value);
    check(written.size() <= 64 * size + 4096, "the writer amplifies");
    auto back = platform::propertyListFromBytes(written);
    check(back.has_value(), "what was written does not read");
    platform::Value expected = fuzz::repaired(*value);
    // Two keys that differ only in their broken bytes become one: then counts differ, values do not.
    if (expected.count() == value->count() && !fuzz::same(*back, expected)) {
        std::fprintf(stderr, "read: %s\nback: %s\n", expected.description().c_str(), back->description().c_str());
        check(false, "what was written reads as another value");
    }
    std::string xml = platform::xmlPropertyList(*value);
    check(platform::validUtf8(xml) == xml, "XML with invalid UTF-8");
    for (unsigned char c : xml)
        check(c >= 0x20 || c == '\n' || c == '\t', "XML with a control character");
    check(platform::propertyListFromBytesThroughLibplist(xml).has_value(), "libplist refuses our XML");
    return 0;
}
