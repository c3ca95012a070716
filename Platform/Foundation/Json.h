#pragma once

// JSON in and out of platform values, through nlohmann-json. Objects become dictionaries, numbers
// integers or reals, as the platform's JSON reader gives them.

#include "Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::optional<Value> parseJson(std::string_view text);
std::string toJson(const Value&);

}
