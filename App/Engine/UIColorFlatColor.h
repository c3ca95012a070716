#pragma once

// The health colour scale: a battery health in percent maps to one of eight colour bands built from
// the named flat colours. The battery data manager turns the current health into its band colour and
// the darker variant for bars and backgrounds, the side menu into its own colour; every screen takes
// its colours from there.

#include <UIKit/UIColor.h>

#include <optional>

namespace FlatColor {

// The band colour of `health` (percent); never fails. A health that is not a number is the lowest band.
UIColor colorFromRatio(double health);
// The side menu's variant of the band colour; nullopt only where lighterColor or darkerColor gives none.
std::optional<UIColor> menuColorFromRatio(double health);
// first × (1 − percentage) + second × percentage for each of red, green, blue and alpha; the share is
// not clamped.
UIColor colorBetweenColor(const UIColor& first, const UIColor& second, float percentage);
// Brightness × 1.3, at most 1; nullopt for a colour without a hue-saturation-brightness form.
std::optional<UIColor> lighterColor(const UIColor&);
// Brightness × 0.75; nullopt for a colour without a hue-saturation-brightness form.
std::optional<UIColor> darkerColor(const UIColor&);

}
