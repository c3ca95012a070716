/*
 * Maps a system version to the offsets of the battery fields in SpringBoard's status-bar buffer,
 * then reads and writes those two fields. memcpy is used so the buffer needs no particular
 * alignment.
 */
#include "StatusBarDataLayout.h"

#include <Base/NumericCompare.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace platform {

namespace {

    // Ordered newest first: the lookup returns the first entry whose minimum the version reaches,
    // so this order must be kept.
    constexpr StatusBarDataLayout kLayouts[] = {
        { "SCD_Struct_IOS13", "13.0", 2100, 2108 },
        { "SCD_Struct_IOS12", "12.0", 2092, 2100 },
        { "SCD_Struct_IOS11", "11.0", 1612, 1620 },
        { "SCD_Struct_IOS10", "10.0", 1548, 1556 },
        { "SCD_Struct_IOS93", "9.3", 1544, 1552 },
        { "SCD_Struct_IOS7to9", "0", 1540, 1548 },
    };

}

const StatusBarDataLayout& statusBarDataLayoutForVersion(const std::string& systemVersion)
{
    for (auto& layout : kLayouts) {
        if (compareNumerically(systemVersion, layout.minimumVersion) != ComparisonResult::Ascending)
            return layout;
    }
    // Falls back to the oldest layout for any version the loop does not match.
    return kLayouts[std::size(kLayouts) - 1];
}

// For the largest text offset, 2108 + 64 + 256 gives a buffer of 2428 bytes.
std::vector<uint8_t> makeStatusBarData(const StatusBarDataLayout& layout)
{
    // Room for the fields that follow the text in SpringBoard's structure.
    return std::vector<uint8_t>(layout.batteryTextOffset + kBatteryTextWidth + 256, 0);
}

int32_t batteryPercentOf(const uint8_t* data, const StatusBarDataLayout& layout)
{
    int32_t percent;
    std::memcpy(&percent, data + layout.batteryPercentOffset, sizeof percent);
    return percent;
}

void setBatteryPercent(uint8_t* data, const StatusBarDataLayout& layout, int32_t percent)
{
    std::memcpy(data + layout.batteryPercentOffset, &percent, sizeof percent);
}

std::string batteryTextOf(const uint8_t* data, const StatusBarDataLayout& layout)
{
    auto* text = reinterpret_cast<const char*>(data + layout.batteryTextOffset);
    return std::string(text, ::strnlen(text, kBatteryTextWidth));
}

void setBatteryText(uint8_t* data, const StatusBarDataLayout& layout, const std::string& text)
{
    // The text is cut to the width minus one so the NUL fits; a 70-byte text keeps 63 bytes, and
    // byte 63 becomes the NUL.
    size_t length = std::min(text.size(), kBatteryTextWidth - 1);
    std::memcpy(data + layout.batteryTextOffset, text.data(), length);
    data[layout.batteryTextOffset + length] = 0;
}

}
