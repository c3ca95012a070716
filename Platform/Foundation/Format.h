#pragma once

// printf-style texts. stringWithFormat makes texts that are stored or sent: no locale, a point as
// decimal separator, no grouping. localizedStringWithFormat makes texts shown on screen: the same
// conversions with the current locale's decimal separator. "%@" is not a C conversion: pass a
// std::string's c_str() with "%s".

#include <string>

namespace platform {

std::string stringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string localizedStringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Replaces the point of every decimal number in `text` made by a floating conversion with the
// locale's separator; exposed for code that formats piecewise.
std::string localizeDecimalSeparator(const std::string& text, const std::string& separator);

}
