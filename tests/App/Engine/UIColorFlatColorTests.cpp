/*
 * Tests FlatColor's health colour scale. colorFromRatio maps a percentage onto bands five points
 * wide from 65 upward; each band is three parts of a lightened flat colour and one part of a base
 * colour, except the 85 band, which is an exact yellow. Values below 65 and NaN give plain flat
 * red. menuColorFromRatio darkens, keeps or lightens the band colour depending on the band.
 * lighterColor scales brightness by 1.3 up to a cap of 1, darkerColor scales it by 0.75, and
 * colorBetweenColor blends linearly without clamping.
 */
#include "Engine/UIColorFlatColor.h"

#include <FlatColors/FlatColors.h>

#include <Support/TestNames.h>
#include <cmath>
#include <gtest/gtest.h>

using platform::FlatColorName;
using platform::FlatShade;

namespace {

// The shade defaults to Light.
UIColor flat(FlatColorName name, FlatShade shade = FlatShade::Light) { return platform::flatColor(name, shade); }

double brightnessOf(const UIColor& color)
{
    double brightness = 0;
    // Asks for the brightness only; null pointers skip the hue, saturation and alpha.
    color.getHue(nullptr, nullptr, &brightness, nullptr);
    return brightness;
}

// A tolerance of 1e-12 allows for rounding in the hue, saturation and brightness conversions.
void expectNear(const UIColor& actual, const UIColor& expected)
{
    EXPECT_NEAR(actual.red(), expected.red(), 1e-12);
    EXPECT_NEAR(actual.green(), expected.green(), 1e-12);
    EXPECT_NEAR(actual.blue(), expected.blue(), 1e-12);
    EXPECT_NEAR(actual.alpha(), expected.alpha(), 1e-12);
}

// Three parts of the lightened first colour, one part of the second, worked out by hand.
UIColor expectedBand(const UIColor& lightened, const UIColor& base)
{
    double hue = 0, saturation = 0, brightness = 0, alpha = 0;
    lightened.getHue(&hue, &saturation, &brightness, &alpha);
    // Brightness is scaled by 1.3 and capped at 1, so 0.5 becomes 0.65 and 0.9 becomes 1.0.
    UIColor light = UIColor::colorWithHue(hue, saturation, std::min(brightness * 1.3, 1.0), alpha);
    // The blended colour is always fully opaque.
    return { light.red() * 0.75 + base.red() * 0.25, light.green() * 0.75 + base.green() * 0.25,
        light.blue() * 0.75 + base.blue() * 0.25, 1.0 };
}

struct BandCase {
    const char* name;
    double limit;
    UIColor lightened;
    UIColor base;
};

class HealthBands : public ::testing::TestWithParam<BandCase> { };

TEST_P(HealthBands, StartAtTheirLimitAndEndJustBelow)
{
    const auto& band = GetParam();
    UIColor expected = expectedBand(band.lightened, band.base);
    expectNear(FlatColor::colorFromRatio(band.limit), expected);
    // Every value from the limit up to just under the next limit gives the band's colour.
    expectNear(FlatColor::colorFromRatio(band.limit + 4.99), expected);
    // Just below the limit, the value falls into the band beneath.
    EXPECT_NE(FlatColor::colorFromRatio(band.limit - 0.01), FlatColor::colorFromRatio(band.limit));
}

INSTANTIATE_TEST_SUITE_P(Limits, HealthBands,
    ::testing::Values(BandCase { "Green", 95, flat(FlatColorName::Green), flat(FlatColorName::Green) },
        BandCase { "LimeWithGreen", 90, flat(FlatColorName::Lime), flat(FlatColorName::Green) },
        BandCase { "Yellow", 80, flat(FlatColorName::Yellow), flat(FlatColorName::Yellow) },
        BandCase { "DarkYellow", 75, flat(FlatColorName::Yellow, FlatShade::Dark),
            flat(FlatColorName::Yellow, FlatShade::Dark) },
        BandCase { "Orange", 70, flat(FlatColorName::Orange), flat(FlatColorName::Orange) },
        BandCase { "Red", 65, flat(FlatColorName::Red), flat(FlatColorName::Red) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HealthColourScale, TheEightyFiveBandIsExactlyTheOpaqueYellow)
{
    UIColor yellow(1.0, 222.0 / 255.0, 0.0, 1.0);
    // The 85 band is this fixed colour, not a blend.
    EXPECT_EQ(FlatColor::colorFromRatio(85), yellow);
    EXPECT_EQ(FlatColor::colorFromRatio(87), yellow);
    EXPECT_EQ(FlatColor::colorFromRatio(89.99), yellow);
    EXPECT_NE(FlatColor::colorFromRatio(84.99), yellow);
}

TEST(HealthColourScale, BelowSixtyFiveAndNotANumberAreExactlyFlatRed)
{
    EXPECT_EQ(FlatColor::colorFromRatio(50), flat(FlatColorName::Red));
    EXPECT_EQ(FlatColor::colorFromRatio(64.99), flat(FlatColorName::Red));
    EXPECT_EQ(FlatColor::colorFromRatio(-3), flat(FlatColorName::Red));
    EXPECT_EQ(FlatColor::colorFromRatio(NAN), flat(FlatColorName::Red));
    // For NaN, the menu colour is the darkened red.
    EXPECT_EQ(FlatColor::menuColorFromRatio(NAN), FlatColor::darkerColor(flat(FlatColorName::Red)));
}

TEST(HealthColourScale, AboveOneHundredStaysInTheTopBand)
{
    // Values above 100 share the top band, which starts at 95.
    EXPECT_EQ(FlatColor::colorFromRatio(130), FlatColor::colorFromRatio(100));
}

struct MenuCase {
    double health;
    enum { Darker, Same, Lighter } variant;
};

class SideMenuColour : public ::testing::TestWithParam<MenuCase> { };

// Darker means brightness times 0.75, Same means the band colour itself, and Lighter means
// brightness times 1.3 capped at 1. The strict check also requires the band's own brightness to be
// below 1.
TEST_P(SideMenuColour, VariesTheBandColourByBand)
{
    UIColor band = FlatColor::colorFromRatio(GetParam().health);
    auto menu = FlatColor::menuColorFromRatio(GetParam().health);
    ASSERT_TRUE(menu);
    switch (GetParam().variant) {
    case MenuCase::Darker:
        EXPECT_NEAR(brightnessOf(*menu), brightnessOf(band) * 0.75, 1e-12);
        break;
    case MenuCase::Same:
        EXPECT_EQ(*menu, band);
        break;
    case MenuCase::Lighter:
        EXPECT_NEAR(brightnessOf(*menu), std::min(brightnessOf(band) * 1.3, 1.0), 1e-12);
        EXPECT_GT(brightnessOf(*menu), brightnessOf(band));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Bands, SideMenuColour,
    ::testing::Values(MenuCase { 100, MenuCase::Darker }, MenuCase { 95, MenuCase::Darker },
        MenuCase { 90, MenuCase::Darker }, MenuCase { 85, MenuCase::Same }, MenuCase { 80, MenuCase::Lighter },
        MenuCase { 75, MenuCase::Lighter }, MenuCase { 70, MenuCase::Lighter }, MenuCase { 65, MenuCase::Lighter },
        MenuCase { 64.99, MenuCase::Darker }),
    [](const auto& info) { return testing_support::testName("Health", info.param.health); });

TEST(HealthColourScale, LighterIsCappedAndDarkerTakesThreeQuarters)
{
    UIColor bright = UIColor::colorWithHue(0.3, 0.5, 0.9, 1.0);
    auto lighter = FlatColor::lighterColor(bright);
    ASSERT_TRUE(lighter);
    // 0.9 × 1.3 = 1.17, which is capped to 1.
    EXPECT_NEAR(brightnessOf(*lighter), 1.0, 1e-12);

    UIColor mid = UIColor::colorWithHue(0.6, 0.4, 0.8, 0.5);
    auto darker = FlatColor::darkerColor(mid);
    ASSERT_TRUE(darker);
    double hue = 0, saturation = 0, brightness = 0, alpha = 0;
    darker->getHue(&hue, &saturation, &brightness, &alpha);
    // 0.8 × 0.75 = 0.6. Hue and saturation are kept, and alpha stays exactly 0.5.
    EXPECT_NEAR(brightness, 0.6, 1e-12);
    EXPECT_NEAR(hue, 0.6, 1e-12);
    EXPECT_NEAR(saturation, 0.4, 1e-12);
    EXPECT_EQ(alpha, 0.5);

    auto lighterMid = FlatColor::lighterColor(mid);
    ASSERT_TRUE(lighterMid);
    EXPECT_NEAR(brightnessOf(*lighterMid), 1.0, 1e-12);
    auto lighterDim = FlatColor::lighterColor(UIColor::colorWithHue(0.6, 0.4, 0.5, 1.0));
    // 0.5 × 1.3 = 0.65, which is below the cap.
    EXPECT_NEAR(brightnessOf(*lighterDim), 0.65, 1e-12);
}

TEST(HealthColourScale, BlendsTakeTheShareOfTheSecondColour)
{
    UIColor first(0.2, 0.4, 0.6, 1.0);
    UIColor second(1.0, 0.0, 0.5, 0.5);
    EXPECT_EQ(FlatColor::colorBetweenColor(first, second, 0.0f), first);
    EXPECT_EQ(FlatColor::colorBetweenColor(first, second, 1.0f), second);
    // With a share of 0.25, red is 0.2 × 0.75 + 1.0 × 0.25 = 0.4, and alpha is 1 × 0.75 + 0.5 ×
    // 0.25 = 0.875.
    expectNear(FlatColor::colorBetweenColor(first, second, 0.25f), UIColor(0.4, 0.3, 0.575, 0.875));
    // The share is not clamped.
    expectNear(FlatColor::colorBetweenColor(first, second, 2.0f), UIColor(1.8, -0.4, 0.4, 0.0));
    // The first colour's share is worked out in single precision.
    float share = 0.1f;
    // 1 − share is taken in float and only then widened, and the result is compared for exact
    // equality.
    double firstShare = double(1.0f - share);
    EXPECT_EQ(FlatColor::colorBetweenColor(first, second, share).red(), 0.2 * firstShare + 1.0 * double(share));
}

TEST(HealthColourScale, TheTopBandsMenuColourIsItsBandDarkened)
{
    UIColor top = FlatColor::colorFromRatio(100);
    // The colour for 100 is the green band's blend of green with itself.
    expectNear(top, expectedBand(flat(FlatColorName::Green), flat(FlatColorName::Green)));
    auto menu = FlatColor::menuColorFromRatio(100);
    ASSERT_TRUE(menu);
    expectNear(*menu, *FlatColor::darkerColor(top));
}

}
