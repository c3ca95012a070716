/*
 * Checks the flat colour palette. Its table is indexed by its own enum, with unique texts, opaque
 * colours and a dark shade dimmer than the light one. Each named colour keeps its hue inside a
 * band in both shades, and names are matched without regard to case. Blends clamp their fraction
 * to the two ends. Hex strings of three, six or eight digits parse, with or without a leading '#',
 * while anything else gives nullopt.
 */
#include <FlatColors/FlatColors.h>

#include <Support/TestNames.h>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>

using platform::FlatColorName;
using platform::FlatShade;

namespace {

// Null out-parameters ask getHue for the hue alone; it comes back in 0..1, which is why the hue
// test scales it by 360.
double hueOf(const UIColor& color)
{
    double hue = 0;
    color.getHue(&hue, nullptr, nullptr, nullptr);
    return hue;
}

// Brightness is the third out-parameter of getHue; the others are skipped with null.
double brightnessOf(const UIColor& color)
{
    double brightness = 0;
    color.getHue(nullptr, nullptr, &brightness, nullptr);
    return brightness;
}

TEST(FlatColors, TheTableNamesEveryColourOnceInOrderWithADarkerShade)
{
    auto table = platform::flatColorTable();
    std::set<std::string> names;
    for (size_t i = 0; i < table.size(); ++i) {
        const auto& entry = table[i];
        // Each entry's enum value must equal its position, so a FlatColorName can index the table
        // directly.
        EXPECT_EQ(static_cast<size_t>(entry.name), i);
        EXPECT_TRUE(names.insert(std::string(entry.text)).second) << entry.text;
        EXPECT_EQ(entry.light.alpha(), 1.0);
        EXPECT_EQ(entry.dark.alpha(), 1.0);
        // The dark shade must be strictly less bright than the light one for every entry, not just
        // for the hue cases below.
        EXPECT_LT(brightnessOf(entry.dark), brightnessOf(entry.light)) << entry.text;
        EXPECT_EQ(platform::flatColor(entry.name), entry.light);
        EXPECT_EQ(platform::flatColor(entry.name, FlatShade::Dark), entry.dark);
    }
}

struct HueCase {
    FlatColorName name;
    double low;
    double high;
};

class FlatColorHues : public ::testing::TestWithParam<HueCase> { };

TEST_P(FlatColorHues, KeepTheirNamesHueInBothShades)
{
    for (FlatShade shade : { FlatShade::Light, FlatShade::Dark }) {
        // Hue in 0..1 is turned into degrees: 0.6 becomes 216, which lies inside Blue's 215..235
        // band. Both bounds are inclusive.
        double hue = hueOf(platform::flatColor(GetParam().name, shade)) * 360;
        EXPECT_GE(hue, GetParam().low);
        EXPECT_LE(hue, GetParam().high);
    }
}

// Each case is named from its band, so Red's case is built from "Hue", 0, "To" and 15.
INSTANTIATE_TEST_SUITE_P(Bands, FlatColorHues,
    ::testing::Values(HueCase { FlatColorName::Red, 0, 15 }, HueCase { FlatColorName::Orange, 20, 40 },
        HueCase { FlatColorName::Yellow, 40, 60 }, HueCase { FlatColorName::Lime, 70, 95 },
        HueCase { FlatColorName::Green, 120, 160 }, HueCase { FlatColorName::SkyBlue, 190, 215 },
        HueCase { FlatColorName::Blue, 215, 235 }, HueCase { FlatColorName::Purple, 260, 290 }),
    [](const auto& info) { return testing_support::testName("Hue", info.param.low, "To", info.param.high); });

TEST(FlatColors, NamesAreFoundCaseInsensitively)
{
    EXPECT_EQ(platform::flatColorNamed("Sky Blue"), platform::flatColor(FlatColorName::SkyBlue));
    EXPECT_EQ(
        platform::flatColorNamed("grey", FlatShade::Dark), platform::flatColor(FlatColorName::Grey, FlatShade::Dark));
    // An unknown name gives nullopt rather than a fallback colour.
    EXPECT_EQ(platform::flatColorNamed("chartreuse"), std::nullopt);
}

TEST(FlatColors, BlendsAreClampedToTheTwoColours)
{
    UIColor a(0, 0.5, 1, 1);
    UIColor b(1, 0.5, 0, 0);
    EXPECT_EQ(platform::blendColors(a, b, 0), a);
    EXPECT_EQ(platform::blendColors(a, b, 1), b);
    // The midpoint is taken per component, alpha included: (1 + 0) / 2 gives 0.5 for red, blue and
    // alpha, and green stays 0.5.
    EXPECT_EQ(platform::blendColors(a, b, 0.5), UIColor(0.5, 0.5, 0.5, 0.5));
    // Fractions past the ends clamp: 3 acts as 1 and -1 acts as 0.
    EXPECT_EQ(platform::blendColors(a, b, 3), b);
    EXPECT_EQ(platform::blendColors(a, b, -1), a);
}

struct HexCase {
    const char* text;
    std::optional<UIColor> expected;
};

class HexColours : public ::testing::TestWithParam<HexCase> { };

TEST_P(HexColours, ParseOrRefuse) { EXPECT_EQ(platform::colorWithHexString(GetParam().text), GetParam().expected); }

// Parsed hex must equal a colour built from byte / 255.0 for each channel, with alpha 1 when no
// alpha digits are given.
INSTANTIATE_TEST_SUITE_P(Texts, HexColours,
    ::testing::Values(HexCase { "1da1f2", UIColor(29 / 255.0, 161 / 255.0, 242 / 255.0, 1) },
        HexCase { "#EFEFF4", UIColor(239 / 255.0, 239 / 255.0, 244 / 255.0, 1) },
        HexCase { "fa0", UIColor(1, 170 / 255.0, 0, 1) },
        HexCase { "11223380", UIColor(17 / 255.0, 34 / 255.0, 51 / 255.0, 128 / 255.0) }, HexCase { "", std::nullopt },
        HexCase { "#", std::nullopt }, HexCase { "12345", std::nullopt }, HexCase { "zzzzzz", std::nullopt },
        HexCase { "1da1f2 ", std::nullopt }, HexCase { "0x1da1f2", std::nullopt }),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so '#' and ' ' are spelled
        // out. For example, "#EFEFF4" becomes "HashEFEFF4", "1da1f2 " becomes "1da1f2Space", and
        // the empty text becomes "Empty".
        std::string text = info.param.text;
        std::string name = text.empty() ? "Empty" : "";
        for (char c : text)
            name += c == '#' ? std::string("Hash") : c == ' ' ? std::string("Space") : std::string(1, c);
        return testing_support::testName(name);
    });

}
