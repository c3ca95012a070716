#pragma once

// Sets a striped bar's progress and colours it from red to green: with min 0.8 a full bar is green,
// a bar at 0.9 yellow and one at 0.8 or less red.

#include <StripedProgressBar/StripedProgressBar.h>

void setColoredProgress(StripedProgressBar&, float progress, double min);

// The scale of a charge's bar: full is green, 60 % yellow, 20 % or less red.
inline constexpr float kChargeBarMin = 0.2f;
