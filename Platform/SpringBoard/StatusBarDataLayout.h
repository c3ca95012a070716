#pragma once

// SpringBoard's status-bar data as it hands it to its state provider: a byte buffer whose layout
// depends on the system version. Only two fields matter here: the battery percentage (32-bit signed)
// and the battery detail text (NUL-terminated UTF-8, kBatteryTextWidth bytes wide), always 8 bytes
// after the percentage.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct StatusBarDataLayout {
    const char* name;
    const char* minimumVersion;
    size_t batteryPercentOffset;
    size_t batteryTextOffset;
};

constexpr size_t kBatteryTextWidth = 64;

// The layout of the running version (versions below 9.3 share the oldest layout).
const StatusBarDataLayout& statusBarDataLayoutForVersion(const std::string& systemVersion);

// A zeroed buffer large enough for the layout.
std::vector<uint8_t> makeStatusBarData(const StatusBarDataLayout&);
int32_t batteryPercentOf(const uint8_t* data, const StatusBarDataLayout&);
void setBatteryPercent(uint8_t* data, const StatusBarDataLayout&, int32_t);
// The text up to its NUL, never reading past the field.
std::string batteryTextOf(const uint8_t* data, const StatusBarDataLayout&);
// Copies the text with its NUL, cut to the field's width.
void setBatteryText(uint8_t* data, const StatusBarDataLayout&, const std::string&);

}
