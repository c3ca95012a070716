/*
 * Tests how UTF-8 text is measured and cut for a terminal. displayWidth counts columns, with wide
 * characters and emoji taking two, combining marks none and colour escape sequences none.
 * clipToWidth cuts only between whole characters, and padToWidth fills with spaces up to a width.
 */
#include <CommandLoop/TextWidth.h>

#include <gtest/gtest.h>

namespace {

struct WidthCase {
    const char* name;
    const char* text;
    size_t columns;
};

class DisplayWidthTest : public ::testing::TestWithParam<WidthCase> { };

TEST_P(DisplayWidthTest, CountsColumnsNotBytes)
{
    EXPECT_EQ(platform::displayWidth(GetParam().text), GetParam().columns) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayWidthTest,
    ::testing::Values(WidthCase { "Ascii", "Raw Data", 8 }, WidthCase { "Degree", "29.5 °C", 7 },
        WidthCase { "Accented", "Réglages", 8 }, WidthCase { "CombiningAccent", "Re\xCC\x81glages", 8 },
        WidthCase { "Wide", "電池", 4 }, WidthCase { "Emoji", "🔋", 2 }, WidthCase { "Euro", "€ (EUR)", 7 },
        WidthCase { "EscapeSequence", "\033[38;2;255;0;0mred\033[0m", 3 }, WidthCase { "BrokenUtf8", "a\xC3", 2 },
        WidthCase { "Empty", "", 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipToWidthTest, CutsBetweenCharactersAndKeepsCombiningMarks)
{
    EXPECT_EQ(platform::clipToWidth("29.5 °C", 6), "29.5 °");
    // A width of 3 holds only one two-column character.
    EXPECT_EQ(platform::clipToWidth("電池電池", 3), "電") << "a wide character is not split";
    // The combining accent stays attached to its "e" and adds no width.
    EXPECT_EQ(platform::clipToWidth("Re\xCC\x81gl", 2), "Re\xCC\x81");
    EXPECT_EQ(platform::padToWidth("°C", 4), "°C  ");
    EXPECT_EQ(platform::displayWidth(platform::padToWidth("電池電池", 5)), 5u);
}

}
