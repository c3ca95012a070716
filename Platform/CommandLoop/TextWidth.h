#pragma once

// How many columns of a terminal a text takes, by the characters' display width (ICU's East Asian
// width and general category), never by its bytes: "°" and "é" take one column, "電" and most emoji
// two, combining marks and joiners none. Escape sequences of a terminal (ESC [ ... letter) take none,
// so styled text measures as what it shows. Bytes that are not UTF-8 take one column each.

#include <string>
#include <string_view>

namespace platform {

size_t displayWidth(std::string_view text);

// The longest beginning of `text` that takes at most `columns`, cut between characters (never inside
// one, nor inside an escape sequence).
std::string clipToWidth(std::string_view text, size_t columns);

// `text` followed by blanks up to `columns` (or clipped to it).
std::string padToWidth(std::string_view text, size_t columns);

}
