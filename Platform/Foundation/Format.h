#pragma once

// printf-style texts. stringWithFormat makes texts that are stored or sent: no locale, a point as
// decimal separator, no grouping. localizedStringWithFormat makes texts shown on screen: the same
// conversions with the current locale's decimal separator. "%@" is not a C conversion: pass a
// std::string's c_str() with "%s".

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

std::string stringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string localizedStringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Fills a format that comes from outside the program (a translation) with numbers, for the screen:
// each floating conversion ("%.1f", "%e", "%g", with flags, width and precision, or "%2$.0f" by
// position) takes the next (or the numbered) value with the locale's decimal separator, "%%" is a
// percent sign, and anything else — another conversion, or one with no value left — stays as it is
// written. So a broken translation shows odd text instead of reading memory that was never passed.
std::string localizedStringWithNumbers(std::string_view format, std::initializer_list<double> values);
// Replaces the point of every decimal number in `text` made by a floating conversion with the
// locale's separator; exposed for code that formats piecewise.
std::string localizeDecimalSeparator(const std::string& text, const std::string& separator);

}
