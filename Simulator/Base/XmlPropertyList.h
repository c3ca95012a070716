#pragma once

// The XML writer, and a fast reading path for the XML property lists the system writes and reads
// most: dictionaries, arrays, strings, integers, reals and booleans, in the platform's layout.
// libplist takes tens of milliseconds for a ten-year history file; this path takes about a
// millisecond. Whatever it does not fully understand (data, dates, CDATA, comments, character
// references, duplicate keys, numbers not in plain decimal, another prolog than the one we write,
// malformed or truncated text) it declines, and the caller hands the bytes to libplist, which stays
// the judge of what is a property list.

#include "Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The XML property list of any value. Text is written as valid XML whatever it holds: byte sequences
// that are not UTF-8, and control characters XML cannot hold, become U+FFFD.
std::string xmlPropertyList(const Value&);
// Whether xmlPropertyList keeps every value exactly: not for UIDs, dates with a fraction of a second
// or outside 1932-2069, or text with control characters other than tab, line feed and return.
bool xmlKeepsExactly(const Value&);
// `text` with every sequence that is not UTF-8 replaced by U+FFFD; unless `keepControls`, also the
// characters XML 1.0 cannot hold (controls other than tab, line feed and return; U+FFFE, U+FFFF).
std::string validXmlText(std::string_view text, bool keepControls);

// nullopt when the text is not a plain XML property list of the supported kinds; whatever it does
// return is what libplist would read from the same bytes.
std::optional<Value> fastParseXmlPropertyList(std::string_view);

}
