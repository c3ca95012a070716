#pragma once

// The colour utilities every screen draws with: a palette of named flat colours, each in a light and
// a dark shade, blending of two colours and colours written as hexadecimal text ("1da1f2").
//
//     UIColor row = platform::flatColor(platform::FlatColorName::SkyBlue);
//     UIColor label = platform::flatColor(platform::FlatColorName::Grey, platform::FlatShade::Dark);
//     std::optional<UIColor> twitter = platform::colorWithHexString("1da1f2");

#include <UIKit/UIColor.h>

#include <optional>
#include <span>
#include <string_view>

namespace platform {

enum class FlatColorName {
    Black,
    Blue,
    Brown,
    Green,
    Grey,
    Lime,
    Mint,
    NavyBlue,
    Orange,
    Pink,
    Purple,
    Red,
    Sand,
    SkyBlue,
    Teal,
    White,
    Yellow,
};

enum class FlatShade { Light, Dark };

struct FlatColorEntry {
    FlatColorName name;
    std::string_view text; // lower-case words, as in "sky blue"
    UIColor light;
    UIColor dark;
};

// Every named colour, in the order of FlatColorName.
std::span<const FlatColorEntry> flatColorTable();

// Opaque colours in the device RGB space.
UIColor flatColor(FlatColorName, FlatShade = FlatShade::Light);
// By the colour's words ("navy blue", case-insensitive); nullopt for a name the palette lacks.
std::optional<UIColor> flatColorNamed(std::string_view name, FlatShade = FlatShade::Light);

// Each component of the result is first × (1 − share) + second × share; share is clamped to 0...1.
UIColor blendColors(const UIColor& first, const UIColor& second, double share);

// "rgb", "rrggbb" or "rrggbbaa", with or without a leading "#"; nullopt for anything else.
std::optional<UIColor> colorWithHexString(std::string_view);

}
