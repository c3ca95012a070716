#pragma once

// A fast path for the XML property lists the system writes and reads most: dictionaries, arrays,
// strings, integers, reals and booleans, in the platform's layout. libplist takes tens of
// milliseconds for a ten-year history file; this path takes about a millisecond. Whatever it does
// not fully understand (data, dates, CDATA, duplicate keys, odd numbers, malformed or truncated
// text) it declines, and the caller hands the bytes to libplist, which stays the judge of what is a
// property list.

#include "Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// nullopt when the value holds data or dates, which are left to libplist.
std::optional<std::string> fastXmlPropertyList(const Value&);
// nullopt when the text is not a plain XML property list of the supported kinds.
std::optional<Value> fastParseXmlPropertyList(std::string_view);

}
