#pragma once

// The status-bar data hooks write the tweak's percentage and text into SpringBoard's status-bar data
// before SpringBoard handles it; the symbol hooks show the battery view's percentage without a bolt
// and blank the battery symbol or hold back its charging accessory as the settings ask.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamsio {

// SpringBoard's status-bar data, one layout per range of system versions. The tweak writes only the
// battery percentage (32-bit signed) and the battery text (NUL-terminated UTF-8) 8 bytes after it.
struct StatusBarDataFields {
    size_t batteryPercent;
    size_t batteryText;
};
struct SCD_Struct_IOS7to9 {
    static constexpr StatusBarDataFields fields { 1540, 1548 };
};
struct SCD_Struct_IOS93 {
    static constexpr StatusBarDataFields fields { 1544, 1552 };
};
struct SCD_Struct_IOS10 {
    static constexpr StatusBarDataFields fields { 1548, 1556 };
};
struct SCD_Struct_IOS11 {
    static constexpr StatusBarDataFields fields { 1612, 1620 };
};
struct SCD_Struct_IOS12 {
    static constexpr StatusBarDataFields fields { 2092, 2100 };
};
struct SCD_Struct_IOS13 {
    static constexpr StatusBarDataFields fields { 2100, 2108 };
};

// The room SpringBoard gives the battery text, its NUL included.
constexpr size_t kBatteryTextFieldWidth = 64;

// Writes the percentage and the text (cut to the field on a UTF-8 character boundary, its NUL kept
// inside the field) into `data`.
void writeStatusBarData(uint8_t* data, const StatusBarDataFields&, int32_t percent, const std::string& text);

}
