/*
 * Checks the column measures of CommandLoop/TextWidth: displayWidth counts the columns a terminal
 * fills, and terminalSafeText turns whatever a terminal would act on into visible text.
 * clipToWidth, padToWidth, wrapToWidth and dropWidth cut, fill, wrap and skip text by columns. The
 * tests tie these together: escaped text must measure as wide as its escapes show, and every cut
 * must respect wide characters, combining marks and colour escapes.
 */
#include "Support/CostBound.h"

#include <CommandLoop/TextWidth.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct WidthCase {
    const char* name;
    const char* text;
    // Columns the text fills, not its bytes.
    size_t columns;
};

class DisplayWidthTest : public ::testing::TestWithParam<WidthCase> { };

TEST_P(DisplayWidthTest, CountsColumnsNotBytes)
{
    EXPECT_EQ(platform::displayWidth(GetParam().text), GetParam().columns) << GetParam().text;
}

// A combining accent adds nothing, each CJK character and the battery emoji take two, an escape
// sequence takes none, and each byte of broken UTF-8 takes one: "a\xC3" is 1 + 1, and the two
// bytes of a cut three-byte sequence count 2.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayWidthTest,
    ::testing::Values(WidthCase { "Ascii", "Raw Data", 8 }, WidthCase { "Degree", "29.5 °C", 7 },
        WidthCase { "Accented", "Réglages", 8 }, WidthCase { "CombiningAccent", "Re\xCC\x81glages", 8 },
        WidthCase { "Wide", "電池", 4 }, WidthCase { "Emoji", "🔋", 2 }, WidthCase { "Euro", "€ (EUR)", 7 },
        WidthCase { "EscapeSequence", "\033[38;2;255;0;0mred\033[0m", 3 }, WidthCase { "BrokenUtf8", "a\xC3", 2 },
        WidthCase { "BrokenUtf8ByteByByte", "\xE2\x82", 2 }, WidthCase { "Empty", "", 0 }),
    [](const auto& info) { return std::string(info.param.name); });

struct SafeCase {
    const char* name;
    std::string text;
    // Kept lets line feeds through as line breaks; Escaped writes them as \x0a like the other
    // controls.
    platform::TerminalLineBreaks lineBreaks;
    std::string shown;
};

class TerminalSafeTextTest : public ::testing::TestWithParam<SafeCase> { };

// What a terminal would act on shows as text instead; what it only shows stays as it is.
TEST_P(TerminalSafeTextTest, ShowsControlsAndBrokenBytesAsVisibleText)
{
    std::string shown = platform::terminalSafeText(GetParam().text, GetParam().lineBreaks);
    EXPECT_EQ(shown, GetParam().shown);
    // Safe text has nothing left to escape, and a backslash is not doubled, so "\x1b" typed as
    // text stays as it is.
    EXPECT_EQ(platform::terminalSafeText(shown, GetParam().lineBreaks), shown) << "safe text stays as it is";
    EXPECT_EQ(shown.find('\033'), std::string::npos) << "no sequence is left to start";
}

constexpr auto kEscaped = platform::TerminalLineBreaks::Escaped;
constexpr auto kKept = platform::TerminalLineBreaks::Kept;

INSTANTIATE_TEST_SUITE_P(Cases, TerminalSafeTextTest,
    ::testing::Values(SafeCase { "PlainText", "Réglages 電池 🔋 \\x1b", kEscaped, "Réglages 電池 🔋 \\x1b" },
        SafeCase { "ClearScreen", "A\033[2JB", kEscaped, "A\\x1b[2JB" },
        SafeCase { "WindowTitle", "\033]0;owned\007", kEscaped, "\\x1b]0;owned\\x07" },
        SafeCase { "NulTabReturnDelete", std::string("a\0b\tc\rd\x7f", 8), kEscaped, "a\\x00b\\x09c\\x0dd\\x7f" },
        SafeCase { "LineFeedEscaped", "one\ntwo", kEscaped, "one\\x0atwo" },
        SafeCase { "LineFeedKept", "one\r\ntwo\n", kKept, "one\\x0d\ntwo\n" },
        SafeCase { "C1Controls",
            "\xC2\x9B"
            "2J\xC2\x85",
            kEscaped, "\\u009b2J\\u0085" },
        SafeCase {
            "BrokenUtf8", "a\xC3 \x9B \xE2\x82", kEscaped, "a\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD" },
        SafeCase { "Empty", "", kEscaped, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalSafeTextWidthTest, EscapedTextMeasuresAsItShows)
{
    // "A\x1b[2JB": nine columns, where the raw text would have measured two.
    EXPECT_EQ(platform::displayWidth(platform::terminalSafeText("A\033[2JB")), 9u);
    EXPECT_EQ(platform::displayWidth(platform::terminalSafeText("\xC2\x9B")), 6u);
    // The bell becomes "\x07", four columns, and two blanks pad it to six.
    EXPECT_EQ(platform::padToWidth(platform::terminalSafeText("\a"), 6), "\\x07  ");
}

TEST(ClipToWidthTest, CutsBetweenCharactersAndKeepsCombiningMarks)
{
    // The degree sign is one column, so six columns end right after it.
    EXPECT_EQ(platform::clipToWidth("29.5 °C", 6), "29.5 °");
    // Three columns hold one two-column character; the second would need a fourth, so the clip
    // stops at two columns.
    EXPECT_EQ(platform::clipToWidth("電池電池", 3), "電") << "a wide character is not split";
    // The combining accent has no width and stays on the e it marks: two columns, three code
    // points.
    EXPECT_EQ(platform::clipToWidth("Re\xCC\x81gl", 2), "Re\xCC\x81");
    EXPECT_EQ(platform::padToWidth("°C", 4), "°C  ");
    // Text wider than the width comes out exactly that wide, not left at eight columns.
    EXPECT_EQ(platform::displayWidth(platform::padToWidth("電池電池", 5)), 5u);
}

// A note wider than a narrow terminal goes on in the rows below it instead of being cut off.
TEST(WrapToWidthTest, BreaksAtBlanksAndElseBetweenCharacters)
{
    using Lines = std::vector<std::string>;
    // At width 10, "The terminal" would be 12 columns and "terminal is" 11, so "The" and
    // "terminal" stand alone, while "is too" fits in 6 and adding "small" would make 12.
    EXPECT_EQ(platform::wrapToWidth("The terminal is too small", 10), (Lines { "The", "terminal", "is too", "small" }));
    EXPECT_EQ(platform::wrapToWidth("fits", 10), (Lines { "fits" }));
    EXPECT_EQ(platform::wrapToWidth("", 10), (Lines { "" }));
    // A word wider than the line is cut every four columns; the remainder "ij" starts a line of
    // its own.
    EXPECT_EQ(platform::wrapToWidth("abcdefgh ij", 4), (Lines { "abcd", "efgh", "ij" }));
    // Five columns hold two wide characters (4); a third would need 6.
    EXPECT_EQ(platform::wrapToWidth("電池電池", 5), (Lines { "電池", "電池" }));
    // Colour escapes count no columns and stay with the words they surround: "error:" fills all
    // six columns, and the reset goes with "no".
    EXPECT_EQ(platform::wrapToWidth("\033[1;31merror: no\033[0m", 6), (Lines { "\033[1;31merror:", "no\033[0m" }));
}

// A pasted or served text of one long word is cut line by line in time linear in its length (each line
// used to measure and move all the rest: hours for 2 MB).
TEST(WrapToWidthTest, OneLongWordCostsTimeLinearInItsLength)
{
    std::string word(2'000'000, 'x');
    std::vector<std::string> lines;
    EXPECT_TRUE(testing_support::endsWithin(60, [&] { lines = platform::wrapToWidth(word, 80); }));
    // 2,000,000 characters over 80 columns make exactly 25,000 full lines.
    ASSERT_EQ(lines.size(), 25'000u);
    EXPECT_EQ(lines.front(), std::string(80, 'x'));
    EXPECT_EQ(lines.back(), std::string(80, 'x'));
}

// What shows right of a pane: the colours set before the cut go on.
TEST(DropWidthTest, KeepsWhatShowsBeyondTheCutAndTheColoursBeforeIt)
{
    // The first four columns go, so "abcdef" keeps "ef".
    EXPECT_EQ(platform::dropWidth("abcdef", 4), "ef");
    // Escapes met while dropping are kept without their text, so what follows starts in the right
    // colour.
    EXPECT_EQ(platform::dropWidth("\033[31mabc\033[0mdef", 4), "\033[31m\033[0mef");
    EXPECT_EQ(platform::dropWidth("電池x", 1), " 池x") << "a halved wide character leaves a blank";
    // Dropping more columns than the text has leaves nothing.
    EXPECT_EQ(platform::dropWidth("ab", 5), "");
}

}
