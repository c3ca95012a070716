// Any strings file gives a table of valid UTF-8 keys and values.

#include <Base/Utf8.h>
#include <Foundation/NSBundle.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto table = platform::parseStringsTable(std::string_view(reinterpret_cast<const char*>(data), size));
    for (auto& [key, value] : table) {
        if (platform::validUtf8(key) != key || platform::validUtf8(value) != value)
            std::abort();
    }
    return 0;
}
