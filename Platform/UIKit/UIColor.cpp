/*
 * Converts colours between RGB and HSB, all components in 0...1, and formats them as hex text;
 * colorWithHue uses the six-sector method that getHue inverts.
 */
#include "UIColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

UIColor UIColor::colorWithHue(double hue, double saturation, double brightness, double alpha)
{
    hue = std::clamp(hue, 0.0, 1.0);
    saturation = std::clamp(saturation, 0.0, 1.0);
    brightness = std::clamp(brightness, 0.0, 1.0);
    if (saturation == 0)
        return { brightness, brightness, brightness, alpha };
    double h = hue * 6.0;
    // Hue 1 gives h = 6, which wraps to sector 0 so that it reads as red, like hue 0.
    if (h >= 6.0)
        h = 0;
    int sector = int(std::floor(h));
    double f = h - sector;
    double p = brightness * (1 - saturation);
    double q = brightness * (1 - saturation * f);
    double t = brightness * (1 - saturation * (1 - f));
    // Example: hue 0.5, saturation 1 and brightness 1 give sector 3, f = 0, p = 0 and q = 1, so
    // the colour is (0, 1, 1).
    switch (sector) {
    case 0:
        return { brightness, t, p, alpha };
    case 1:
        return { q, brightness, p, alpha };
    case 2:
        return { p, brightness, t, alpha };
    case 3:
        return { p, q, brightness, alpha };
    case 4:
        return { t, p, brightness, alpha };
    default:
        return { brightness, p, q, alpha };
    }
}

bool UIColor::getHue(double* hue, double* saturation, double* brightness, double* alpha) const
{
    double maximum = std::max({ m_red, m_green, m_blue });
    double minimum = std::min({ m_red, m_green, m_blue });
    double delta = maximum - minimum;
    double h = 0;
    if (delta > 0) {
        if (maximum == m_red)
            h = std::fmod((m_green - m_blue) / delta, 6.0);
        else if (maximum == m_green)
            h = (m_blue - m_red) / delta + 2.0;
        else
            h = (m_red - m_green) / delta + 4.0;
        h /= 6.0;
        // fmod keeps the sign: for (1, 0, 0.5) h is -0.5 / 6, which becomes about 0.917.
        if (h < 0)
            h += 1.0;
    }
    // Any output pointer may be null to skip that component; the result is always true.
    if (hue)
        *hue = h;
    if (saturation)
        *saturation = maximum > 0 ? delta / maximum : 0;
    if (brightness)
        *brightness = maximum;
    if (alpha)
        *alpha = m_alpha;
    return true;
}

std::string UIColor::hexString() const
{
    // Clamped and rounded, 0.5 becomes 128 (hex 80).
    auto byte = [](double c) { return int(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
    char buffer[16];
    if (m_alpha >= 1)
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", byte(m_red), byte(m_green), byte(m_blue));
    else
        std::snprintf(
            buffer, sizeof buffer, "#%02x%02x%02x@%02x", byte(m_red), byte(m_green), byte(m_blue), byte(m_alpha));
    return buffer;
}
