#pragma once

// GoogleTest prints a property-list value in a failure message as its description instead of its bytes.

#include <Base/Value.h>

#include <ostream>

namespace platform {

inline void PrintTo(const Value& value, std::ostream* out) { *out << value.description(); }

}
