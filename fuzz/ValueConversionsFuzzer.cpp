// Every conversion of every kind of value is defined: no overflow, no float-to-int undefined
// behaviour, JSON always written. The input picks a kind and gives its bytes.

#include <Base/Json.h>
#include <Base/Value.h>

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte only picks the kind through data[0] % 5, so 7 picks a double. The remaining
    // bytes are the payload.
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    platform::Value value;
    switch (data[0] % 5) {
    case 0:
        value = platform::Value(std::string(rest));
        break;
    case 1: {
        double d = 0;
        // A payload shorter than eight bytes fills only the first bytes of a zeroed double or
        // integer, so any length makes a value, including NaN, infinities and doubles beyond every
        // integer range.
        std::memcpy(&d, rest.data(), std::min(rest.size(), sizeof d));
        value = platform::Value(d);
        break;
    }
    case 2: {
        long long i = 0;
        std::memcpy(&i, rest.data(), std::min(rest.size(), sizeof i));
        value = platform::Value(i);
        break;
    }
    case 3: {
        double d = 0;
        std::memcpy(&d, rest.data(), std::min(rest.size(), sizeof d));
        value = platform::Value(platform::Date { d });
        break;
    }
    // Text that is not JSON leaves the value default-constructed, and that value is converted just
    // the same.
    default:
        if (auto parsed = platform::parseJson(rest))
            value = *parsed;
        break;
    }
    // The volatile stores keep each conversion from being optimised away, so every one of them
    // runs.
    volatile int i = value.intValue();
    volatile long long l = value.longLongValue();
    volatile double d = value.doubleValue();
    volatile float f = value.floatValue();
    volatile bool b = value.boolValue();
    (void)i, (void)l, (void)d, (void)f, (void)b;
    std::string text = value.stringValue() + value.description() + platform::toJson(value);
    // The value is written as the one element of an array and must read back as JSON. A failed
    // read traps.
    if (platform::parseJson(platform::toJson(platform::Value(platform::Array { value }))) == std::nullopt)
        __builtin_trap();
    return 0;
}
