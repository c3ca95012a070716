#include "StripedProgressBarColorProgress.h"

#include <algorithm>
#include <cmath>

void setColoredProgress(StripedProgressBar& bar, float progress, double min)
{
    float p = std::min(progress, 1.0f);
    bar.setProgress(p);
    float remaining = 1.0f - p;
    double hue = min * (-75) * 10 * double(remaining) + 120;
    // A progress that is not a number (no capacity known) draws red rather than an undefined hue.
    if (std::isnan(hue))
        hue = 0;
    hue = std::max(std::min(hue, 120.0), 0.0);
    double h = hue / 360;
    UIColor color = UIColor::colorWithHue(h, 0.9f, 0.9f, 1.0);
    bar.setProgressTintColors({ color, UIColor::colorWithHue(h, 0.9f, 0.9f, 0.75) });
    bar.setTrackTintColor(UIColor::colorWithHue(h, 0.9f, 0.9f, 0.15f));
}
