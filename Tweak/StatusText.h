#pragma once

// The status text: at every status-bar post retrieveBatteryCapacity derives the temperature in the
// owner's unit, the rounded percentage and, for the items that need them, the averaged current or
// time left; createBatteryString then builds the one or two items the owner chose and joins them.

#include <StatusItems.h>

#include <cstdint>
#include <string>

namespace tamsio {

// An averaged value meaning that no current is known yet; at or above kNoEstimateLimit an item shows
// the percentage instead.
constexpr double kNoCurrentKnown = 1000000.0;
constexpr double kNoEstimateLimit = 999999.0;
// The highest mean current an item shows.
constexpr double kMeanCurrentCap = 599940.0;

void retrieveBatteryCapacity();
std::string createBatteryString();

}
