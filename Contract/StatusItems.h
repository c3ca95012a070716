#pragma once

// The choices the settings pane offers for the tweak's status items and averaging window, and which
// the tweak draws and reads: one row per choice, with the key of its title in the pane's strings
// table. The pane's row list is a resource written by hand; ContractTests reads its option lists
// against these tables, so a choice added here and not there (or there and not here) fails the run.
//
//     for (const StatusItemChoice& item : kStatusItems)
//         offer(item.type, item.title);

#include <SettingsFile.h>

#include <array>
#include <cstdint>
#include <string_view>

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

struct StatusItemChoice {
    StatusItemType type;
    // The key of the choice's title in the pane's strings table.
    const char* title;
};

// Every item type, in the order the pane lists them.
inline constexpr std::array<StatusItemChoice, 15> kStatusItems { {
    { StatusItemNone, "typeNone" },
    { StatusItemPercent, "type0" },
    { StatusItemChargeValue, "type1" },
    { StatusItemChargeWithUnit, "type2" },
    { StatusItemTemperatureValue, "type3" },
    { StatusItemTemperatureWithUnit, "type4" },
    { StatusItemTimeLeft, "type5" },
    { StatusItemPercentSpaced, "type6" },
    { StatusItemPercentDecimal, "type7" },
    { StatusItemCurrentValue, "type8" },
    { StatusItemCurrentWithUnit, "type9" },
    { StatusItemDesignPercentValue, "type10" },
    { StatusItemDesignPercent, "type11" },
    { StatusItemDesignPercentDecimal, "type12" },
    { StatusItemTimeLeftHours, "type13" },
} };

// The settings keys that each hold a StatusItemType: items 1 and 2 on battery, then while charging.
inline constexpr std::array<const char*, 4> kStatusItemSettingsKeys {
    SettingsKey::statusType,
    SettingsKey::statusType2,
    SettingsKey::statusType21,
    SettingsKey::statusType22,
};

constexpr bool isStatusItemSettingsKey(std::string_view key)
{
    for (std::string_view statusKey : kStatusItemSettingsKeys) {
        if (key == statusKey)
            return true;
    }
    return false;
}

// How many current samples are averaged (the settings key xAverage); the tweak maps the choice to a
// window size, and any other value of the key is the size itself.
enum AverageWindowChoice : int32_t {
    AverageWindowShort = 0,
    AverageWindowMedium = 1,
    AverageWindowLong = 2,
    AverageWindowMinimal = 3,
};

struct AverageWindow {
    AverageWindowChoice choice;
    int32_t size;
    // The key of the choice's title in the pane's strings table.
    const char* title;
};

// Every choice, in the order the pane lists them.
inline constexpr std::array<AverageWindow, 4> kAverageWindows { {
    { AverageWindowShort, 3, "averageShort" },
    { AverageWindowMedium, 15, "averageMedium" },
    { AverageWindowLong, 45, "averageLong" },
    { AverageWindowMinimal, 1, "averageMinimal" },
} };
