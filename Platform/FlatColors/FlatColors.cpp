/*
 * Holds a fixed palette of seventeen named colors, each with a light and a dark shade, and turns
 * enum values, names, blends and hex strings into UIColor values. flatColor indexes the table by
 * the enum's numeric value, so the table's entries must stay in FlatColorName's order.
 * flatColorNamed instead scans the entries' text, ignoring case.
 */
#include "FlatColors.h"

#include <Base/HexDigits.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace platform {

namespace {

    // Channels are given as 0–255 and scaled to 0–1, always fully opaque; being constexpr lets the
    // table be built at compile time.
    constexpr UIColor rgb(int red, int green, int blue) { return { red / 255.0, green / 255.0, blue / 255.0, 1.0 }; }

    // Our own palette: muted, slightly desaturated tones that keep each name's hue; the dark shade sits
    // a step lower in brightness, so text on the light shade stays readable.
    constexpr std::array<FlatColorEntry, 17> s_table { {
        { FlatColorName::Black, "black", rgb(38, 40, 44), rgb(30, 31, 34) },
        { FlatColorName::Blue, "blue", rgb(66, 100, 186), rgb(52, 80, 152) },
        { FlatColorName::Brown, "brown", rgb(110, 80, 62), rgb(90, 64, 50) },
        { FlatColorName::Green, "green", rgb(52, 196, 110), rgb(40, 164, 92) },
        { FlatColorName::Grey, "grey", rgb(150, 160, 164), rgb(120, 130, 134) },
        { FlatColorName::Lime, "lime", rgb(160, 206, 58), rgb(136, 178, 44) },
        { FlatColorName::Mint, "mint", rgb(34, 180, 154), rgb(26, 150, 128) },
        { FlatColorName::NavyBlue, "navy blue", rgb(46, 62, 86), rgb(36, 50, 70) },
        { FlatColorName::Orange, "orange", rgb(234, 128, 36), rgb(212, 98, 20) },
        { FlatColorName::Pink, "pink", rgb(236, 118, 178), rgb(208, 92, 150) },
        { FlatColorName::Purple, "purple", rgb(142, 96, 190), rgb(118, 76, 164) },
        { FlatColorName::Red, "red", rgb(226, 72, 60), rgb(188, 52, 42) },
        { FlatColorName::Sand, "sand", rgb(236, 216, 166), rgb(212, 190, 138) },
        { FlatColorName::SkyBlue, "sky blue", rgb(58, 150, 220), rgb(40, 124, 190) },
        { FlatColorName::Teal, "teal", rgb(56, 112, 138), rgb(44, 92, 114) },
        { FlatColorName::White, "white", rgb(238, 242, 244), rgb(192, 198, 202) },
        { FlatColorName::Yellow, "yellow", rgb(250, 206, 30), rgb(222, 176, 18) },
    } };

    bool equalsIgnoringCase(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            // The unsigned char cast keeps tolower's argument in range for bytes above 127, whose
            // char value may be negative.
            return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
        });
    }

}

std::span<const FlatColorEntry> flatColorTable() { return s_table; }

UIColor flatColor(FlatColorName name, FlatShade shade)
{
    const auto& entry = s_table[static_cast<size_t>(name)];
    return shade == FlatShade::Dark ? entry.dark : entry.light;
}

std::optional<UIColor> flatColorNamed(std::string_view name, FlatShade shade)
{
    for (const auto& entry : s_table) {
        // The whole text must match: "NAVY BLUE" finds navy blue, "navyblue" finds nothing.
        if (equalsIgnoringCase(entry.text, name))
            return shade == FlatShade::Dark ? entry.dark : entry.light;
    }
    return std::nullopt;
}

UIColor blendColors(const UIColor& first, const UIColor& second, double share)
{
    // Out-of-range shares are clamped: 0 gives the first color, 1 the second, and 0.25 three parts
    // first to one part second, alpha included.
    share = std::clamp(share, 0.0, 1.0);
    auto mix = [share](double a, double b) { return a * (1.0 - share) + b * share; };
    return { mix(first.red(), second.red()), mix(first.green(), second.green()), mix(first.blue(), second.blue()),
        mix(first.alpha(), second.alpha()) };
}

std::optional<UIColor> colorWithHexString(std::string_view text)
{
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    // Only 3, 6 or 8 digits after an optional '#' are taken; eight hex digits exactly fill the 32
    // bits of value.
    if (text.size() != 3 && text.size() != 6 && text.size() != 8)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        int digit = hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | uint32_t(digit);
    }
    if (text.size() == 3) {
        // A three-digit form doubles each digit, since digit times 17 does that: "#f80" gives 255,
        // 136, 0.
        auto nibble = [value](int shift) { return ((value >> shift) & 0xf) * 17 / 255.0; };
        return UIColor(nibble(8), nibble(4), nibble(0), 1.0);
    }
    auto byte = [value](int shift) { return ((value >> shift) & 0xff) / 255.0; };
    if (text.size() == 6)
        return UIColor(byte(16), byte(8), byte(0), 1.0);
    // Eight digits are read as red, green, blue and then alpha in the lowest byte.
    return UIColor(byte(24), byte(16), byte(8), byte(0));
}

}
