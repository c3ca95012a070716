#pragma once

// Checked reading of a command's words, so that every host command refuses "wait abc", "tap x 1" or
// "rotate 9" the same way: the value, or a failure whose reason names the word.

#include <Base/Failure.h>

#include <optional>
#include <string>

namespace platform {

// A duration: "20", "1.5" (seconds), "90s", "10m", "2h", "3d". More than 0, finite and at most
// `longest` seconds.
Expected<double> parseDuration(const std::string& text, double longest);

// A whole number from `minimum` to `maximum`.
Expected<long> parseInteger(const std::string& text, long minimum, long maximum);

}
