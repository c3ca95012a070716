#pragma once

// An immutable colour in the device RGB space with alpha. Colours are values; where the platform
// allows "no colour" the API takes std::optional<UIColor>. Hue, saturation and brightness convert the
// way the platform does (HSB as in the colour picker, all components 0...1).

#include <QuartzCore/CGColorRef.h>

#include <string>

class UIColor {
public:
    constexpr UIColor() = default;
    constexpr UIColor(double red, double green, double blue, double alpha)
        : m_red(red)
        , m_green(green)
        , m_blue(blue)
        , m_alpha(alpha)
    {
    }

    static UIColor colorWithRed(double red, double green, double blue, double alpha)
    {
        return { red, green, blue, alpha };
    }
    static UIColor colorWithHue(double hue, double saturation, double brightness, double alpha);
    static UIColor colorWithWhite(double white, double alpha) { return { white, white, white, alpha }; }

    static UIColor whiteColor() { return { 1, 1, 1, 1 }; }
    static UIColor blackColor() { return { 0, 0, 0, 1 }; }
    static UIColor clearColor() { return { 0, 0, 0, 0 }; }
    static UIColor blueColor() { return { 0, 0, 1, 1 }; }
    static UIColor grayColor() { return { 0.5, 0.5, 0.5, 1 }; }
    static UIColor lightGrayColor() { return { 2.0 / 3, 2.0 / 3, 2.0 / 3, 1 }; }
    // The background behind grouped tables (#efeff4).
    static UIColor groupTableViewBackgroundColor() { return { 239.0 / 255, 239.0 / 255, 244.0 / 255, 1 }; }

    double red() const { return m_red; }
    double green() const { return m_green; }
    double blue() const { return m_blue; }
    double alpha() const { return m_alpha; }

    bool getHue(double* hue, double* saturation, double* brightness, double* alpha) const;
    UIColor colorWithAlphaComponent(double alpha) const { return { m_red, m_green, m_blue, alpha }; }
    // The colour as layers take it.
    CGColorRef CGColor() const { return { m_red, m_green, m_blue, m_alpha }; }
    static UIColor colorWithCGColor(const CGColorRef& color)
    {
        return { color.red, color.green, color.blue, color.alpha };
    }

    // "#rrggbb" (and "@aa" for alpha below 1), for snapshots and logs.
    std::string hexString() const;

    bool operator==(const UIColor&) const = default;

private:
    double m_red { 0 };
    double m_green { 0 };
    double m_blue { 0 };
    double m_alpha { 0 };
};
