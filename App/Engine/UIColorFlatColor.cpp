/*
 * Health colours. colorFromRatio picks one of eight bands by thresholds on the health. Most bands
 * mix a lightened flat colour 3:1 with a base colour through colorBetweenColor. menuColorFromRatio
 * then lightens or darkens that band colour through an HSB brightness change.
 */
#include "UIColorFlatColor.h"

#include <FlatColors/FlatColors.h>

#include <algorithm>

namespace FlatColor {

namespace {

    using platform::FlatColorName;
    using platform::FlatShade;

    UIColor flat(FlatColorName name, FlatShade shade = FlatShade::Light) { return platform::flatColor(name, shade); }

    // Three parts of the lightened first colour and one part of the second.
    UIColor band(const UIColor& lightened, const UIColor& base)
    {
        // If the colour has no HSB form, the band uses it unlightened.
        return colorBetweenColor(lighterColor(lightened).value_or(lightened), base, 0.25f);
    }

    // Only the brightness changes. Lightening is capped: 0.8 × 1.3 = 1.04 becomes 1.0. Darkening
    // needs no cap: 0.8 × 0.75 = 0.6.
    std::optional<UIColor> withBrightness(const UIColor& color, double factor, bool capped)
    {
        double hue = 0;
        double saturation = 0;
        double brightness = 0;
        double alpha = 0;
        if (!color.getHue(&hue, &saturation, &brightness, &alpha))
            return std::nullopt;
        brightness *= factor;
        if (capped)
            brightness = std::min(brightness, 1.0);
        return UIColor::colorWithHue(hue, saturation, brightness, alpha);
    }

}

// Thresholds are inclusive lower bounds: 92 falls in the 90 band, with lightened lime mixed 3:1
// with green.
UIColor colorFromRatio(double health)
{
    if (health >= 95)
        return band(flat(FlatColorName::Green), flat(FlatColorName::Green));
    if (health >= 90)
        return band(flat(FlatColorName::Lime), flat(FlatColorName::Green));
    if (health >= 85) {
        // The 85 band's fixed yellow is mixed with itself, so it comes out as that yellow,
        // unlightened.
        UIColor yellow(1.0, 222.0 / 255.0, 0.0, 1.0);
        return colorBetweenColor(yellow, yellow, 0.25f);
    }
    if (health >= 80)
        return band(flat(FlatColorName::Yellow), flat(FlatColorName::Yellow));
    if (health >= 75)
        return band(flat(FlatColorName::Yellow, FlatShade::Dark), flat(FlatColorName::Yellow, FlatShade::Dark));
    if (health >= 70)
        return band(flat(FlatColorName::Orange), flat(FlatColorName::Orange));
    if (health >= 65)
        return band(flat(FlatColorName::Red), flat(FlatColorName::Red));
    // Also where health is not a number: every comparison above fails.
    return colorBetweenColor(flat(FlatColorName::Red), flat(FlatColorName::Red), 0.25f);
}

// At 90 and up the colour is darkened, from 85 up to 90 it is left as it is, and from 65 up to 85
// it is lightened. Below 65, and for a health that is not a number, it is darkened.
std::optional<UIColor> menuColorFromRatio(double health)
{
    UIColor color = colorFromRatio(health);
    if (health >= 90)
        return darkerColor(color);
    if (health >= 85)
        return color;
    if (health >= 65)
        return lighterColor(color);
    return darkerColor(color);
}

UIColor colorBetweenColor(const UIColor& first, const UIColor& second, float percentage)
{
    // The first colour's share is worked out in single precision, the mix in double precision.
    float firstShare = 1.0f - percentage;
    // With percentage 0.25 the first share is 0.75, so red 1.0 and 0.0 give 0.75.
    auto mix = [&](double a, double b) { return a * double(firstShare) + b * double(percentage); };
    return UIColor::colorWithRed(mix(first.red(), second.red()), mix(first.green(), second.green()),
        mix(first.blue(), second.blue()), mix(first.alpha(), second.alpha()));
}

std::optional<UIColor> lighterColor(const UIColor& color) { return withBrightness(color, 1.3, true); }

std::optional<UIColor> darkerColor(const UIColor& color) { return withBrightness(color, 0.75, false); }

}
