#pragma once

// Case mapping of on-screen texts through ICU, with full mappings ("straße" -> "STRASSE") and the
// rules of a locale (Turkish dotted i), as the platform's upper-casing does.

#include <string>
#include <string_view>

namespace platform {

// Upper-cases UTF-8 text in the device's current locale.
std::string uppercaseString(std::string_view text);

}
