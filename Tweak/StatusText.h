#pragma once

// The status text: at every status-bar post retrieveBatteryCapacity derives the temperature in the
// owner's unit, the rounded percentage and, for the items that need them, the averaged current or
// time left; createBatteryString then builds the one or two items the owner chose and joins them.

#include <cstdint>
#include <string>

namespace tamsio {

// What a status item shows (the settings keys statusType, statusType2, statusType21, statusType22).
// Every value outside 0 to 13 shows nothing, as StatusItemNone does.
enum StatusItemType : int32_t {
    StatusItemNone = -1,
    StatusItemPercent = 0,
    StatusItemChargeValue = 1,
    StatusItemChargeWithUnit = 2,
    StatusItemTemperatureValue = 3,
    StatusItemTemperatureWithUnit = 4,
    StatusItemTimeLeft = 5,
    StatusItemPercentSpaced = 6,
    StatusItemPercentDecimal = 7,
    StatusItemCurrentValue = 8,
    StatusItemCurrentWithUnit = 9,
    StatusItemDesignPercentValue = 10,
    StatusItemDesignPercent = 11,
    StatusItemDesignPercentDecimal = 12,
    StatusItemTimeLeftHours = 13,
};

// How many current samples are averaged (the settings key xAverage); initPrefs maps the choice to a
// window size, and any other value of the key is the size itself.
enum AverageWindowChoice : int32_t {
    AverageWindowShort = 0, // 3
    AverageWindowMedium = 1, // 15
    AverageWindowLong = 2, // 45
    AverageWindowMinimal = 3, // 1
};

// An averaged value meaning that no current is known yet; at or above kNoEstimateLimit an item shows
// the percentage instead.
constexpr double kNoCurrentKnown = 1000000.0;
constexpr double kNoEstimateLimit = 999999.0;
// The highest mean current an item shows.
constexpr double kMeanCurrentCap = 599940.0;

void retrieveBatteryCapacity();
std::string createBatteryString();

}
