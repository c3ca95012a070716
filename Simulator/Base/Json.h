#pragma once

// JSON in and out of platform values, through nlohmann-json. Objects become dictionaries, numbers
// integers or reals, as the platform's JSON reader gives them.

#include "Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// nullopt for text that is not JSON, or nests deeper than kMaximumNesting.
std::optional<Value> parseJson(std::string_view text);
// Total: text that is not UTF-8 is written with U+FFFD for each bad byte; NaN and infinities as null.
// DEL and the C1 controls are escaped ("\u009b") like the other controls, so no control is left raw.
// On one line, or with an `indent` of 0 or more, one member or element a line, indented by that much
// per level.
std::string toJson(const Value&, int indent = -1);

}
