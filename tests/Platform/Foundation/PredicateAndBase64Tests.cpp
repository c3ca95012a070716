/*
 * Checks whole-text regular-expression predicates from NSPredicate and the Base64 text from
 * base64EncodedString. Each MatchCase row gives a pattern, its option bits and a text, and the
 * parameterised test requires the match to cover the whole text. The Base64 tests cover padding
 * and, when the line options are set, the splitting into lines of 64 characters.
 */
#include <Foundation/NSDataBase64.h>
#include <Foundation/NSPredicate.h>

#include <gtest/gtest.h>

namespace {

// One row of the match table; name becomes the test's name, so it must be unique in the table.
struct MatchCase {
    const char* name;
    const char* pattern;
    unsigned options;
    const char* text;
    bool matches;
};

class PredicateMatchTest : public ::testing::TestWithParam<MatchCase> { };

TEST_P(PredicateMatchTest, MatchesTheWholeTextOnly)
{
    const auto& test = GetParam();
    EXPECT_EQ(NSPredicate::predicateWithMatchesFormat(test.pattern, test.options)->evaluateWithObject(test.text),
        test.matches);
}

// The anchors in "^.{6,}$" change nothing, because the whole text must match anyway. "([a-z" is
// also used as the text, so a pattern taken literally would match it.
INSTANTIATE_TEST_SUITE_P(Patterns, PredicateMatchTest,
    ::testing::Values(MatchCase { "WholeText", "[a-z]+", 0, "abc", true },
        // A match inside the text is not enough.
        MatchCase { "PartOnly", "[a-z]+", 0, "abc1", false }, MatchCase { "SixOrMore", "^.{6,}$", 0, "abcdef", true },
        MatchCase { "FiveOnly", "^.{6,}$", 0, "abcde", false },
        // Characters, not bytes: five letters with umlauts are still five.
        MatchCase { "CountsCharacters", "^.{6,}$", 0, "\u00e4\u00f6\u00fc\u00e4\u00f6", false },
        MatchCase { "DotStopsAtLineBreak", "^.{6,}$", 0, "abc\ndef", false },
        MatchCase {
            "DotTakesLineBreakWhenAsked", "^.{6,}$", NSRegularExpressionDotMatchesLineSeparators, "abc\ndef", true },
        MatchCase { "CaseInsensitive", "abc", NSRegularExpressionCaseInsensitive, "ABC", true },
        // A pattern that does not compile matches nothing, not everything.
        MatchCase { "BrokenPattern", "([a-z", 0, "([a-z", false }, MatchCase { "EmptyText", "a*", 0, "", true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Base64Encoding, OneLineWithPadding)
{
    EXPECT_EQ(platform::base64EncodedString(""), "");
    EXPECT_EQ(platform::base64EncodedString("a"), "YQ==");
    EXPECT_EQ(platform::base64EncodedString("ab"), "YWI=");
    EXPECT_EQ(platform::base64EncodedString("abc"), "YWJj");
    // Bytes above 0x7f and a zero byte are encoded as they are; giving the length 3 keeps the
    // embedded zero, which a C string would cut off.
    EXPECT_EQ(platform::base64EncodedString(std::string("\xff\x00\xfe", 3)), "/wD+");
}

TEST(Base64Encoding, LinesOf64CharactersEndInCarriageReturnAndLineFeedExceptTheLast)
{
    const unsigned options = NSDataBase64Encoding64CharacterLineLength | NSDataBase64EncodingEndLineWithCarriageReturn
        | NSDataBase64EncodingEndLineWithLineFeed;
    // 48 bytes make exactly one full line: no line ending at all.
    EXPECT_EQ(platform::base64EncodedString(std::string(48, 'x'), options).size(), 64u);

    // 100 bytes give 34 groups of four, 136 characters in all: two full lines of 64 and a last
    // line of 8.
    std::string text = platform::base64EncodedString(std::string(100, 'x'), options);
    std::string oneLine = platform::base64EncodedString(std::string(100, 'x'));
    ASSERT_EQ(oneLine.size(), 136u);
    // Line endings go only between lines, so the last 8 characters have none.
    EXPECT_EQ(text, oneLine.substr(0, 64) + "\r\n" + oneLine.substr(64, 64) + "\r\n" + oneLine.substr(128));
}

}
