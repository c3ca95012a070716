// The fast XML reader gives libplist's answer for every input, or declines to it.

#include "FuzzSupport.h"

#include <Base/PropertyList.h>

#include <cstdio>
#include <cstdlib>

// Each input goes through both readers, once with the fast XML path in front and once through
// libplist alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto withFastPath = platform::propertyListFromBytes(bytes);
    auto libplistAlone = platform::propertyListFromBytesThroughLibplist(bytes);
    // The readers must agree on whether the bytes read at all. Where both read, the values must
    // match under fuzz::same, so 0.0 and -0.0 differ but any NaN matches any other.
    if (withFastPath.has_value() != libplistAlone.has_value()
        || (withFastPath && !fuzz::same(*withFastPath, *libplistAlone))) {
        // Each side prints its value's description or its error. The abort then ends the run so
        // the fuzzer keeps the input.
        std::fprintf(stderr, "fast path: %s\nlibplist: %s\n",
            withFastPath ? withFastPath->description().c_str() : withFastPath.error().c_str(),
            libplistAlone ? libplistAlone->description().c_str() : libplistAlone.error().c_str());
        std::abort();
    }
    return 0;
}
