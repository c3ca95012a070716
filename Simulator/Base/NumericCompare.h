#pragma once

// String comparison with the platform's numeric option: runs of digits compare by their value,
// everything else character by character, so "9.3.5" orders before "10.0" and "10.3" after "10.0".
// The system compares its version strings this way.

#include <string_view>

namespace platform {

enum class ComparisonResult { Ascending = -1, Same = 0, Descending = 1 };

ComparisonResult compareNumerically(std::string_view a, std::string_view b);

}
