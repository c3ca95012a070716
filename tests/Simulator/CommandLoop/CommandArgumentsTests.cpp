/*
 * Tests parseDuration and parseInteger, which return either a value or an error message. A
 * duration is a number with an optional unit of s, m, h or d, and must be above zero and no more
 * than the limit given, seven days here. An integer must be whole, may carry '+', and must lie in
 * the range given.
 */
#include <CommandLoop/CommandArguments.h>

#include <gtest/gtest.h>

namespace {

struct DurationCase {
    const char* name;
    const char* text;
    // Negative: refused.
    double seconds;
};

class DurationTest : public ::testing::TestWithParam<DurationCase> { };

TEST_P(DurationTest, ReadsSecondsWithinTheLimit)
{
    // The limit is seven days in seconds, so '7d' passes and '7.5d' does not. '1e9' and
    // '1000000000' are refused for the same limit.
    auto seconds = platform::parseDuration(GetParam().text, 7 * 86400.0);
    if (GetParam().seconds < 0) {
        EXPECT_FALSE(seconds) << GetParam().text;
        // A refused text must be quoted in the error message so the user sees which argument
        // failed.
        EXPECT_NE(seconds.error().find(GetParam().text), std::string::npos) << seconds.error();
    } else {
        ASSERT_TRUE(seconds) << seconds.error();
        EXPECT_DOUBLE_EQ(*seconds, GetParam().seconds);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DurationTest,
    ::testing::Values(DurationCase { "Seconds", "20", 20 }, DurationCase { "Fraction", "1.5", 1.5 },
        DurationCase { "SecondsUnit", "90s", 90 }, DurationCase { "Minutes", "10m", 600 },
        DurationCase { "Hours", "2h", 7200 }, DurationCase { "Days", "3d", 3 * 86400 },
        DurationCase { "TheLimit", "7d", 7 * 86400 }, DurationCase { "BeyondTheLimit", "7.5d", -1 },
        DurationCase { "Huge", "1e9", -1 }, DurationCase { "HugeDigits", "1000000000", -1 },
        DurationCase { "Text", "abc", -1 }, DurationCase { "Zero", "0", -1 }, DurationCase { "Negative", "-5", -1 },
        DurationCase { "Infinite", "inf", -1 }, DurationCase { "NotANumber", "nan", -1 },
        DurationCase { "UnitAlone", "m", -1 }, DurationCase { "UnknownUnit", "5w", -1 },
        DurationCase { "PointAlone", ".", -1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IntegerArgumentTest, TakesWholeNumbersInRangeOnly)
{
    // Both ends of the range are inclusive, so 6 passes and 7 fails with a message naming the
    // range.
    EXPECT_EQ(platform::parseInteger("6", 0, 6), 6);
    EXPECT_EQ(platform::parseInteger("+2", 0, 6), 2);
    auto outside = platform::parseInteger("7", 0, 6);
    EXPECT_FALSE(outside);
    EXPECT_NE(outside.error().find("from 0 to 6"), std::string::npos) << outside.error();
    // Empty text, letters, trailing letters, a fraction, a leading blank, and a number too large
    // for any integer type are all refused.
    for (const char* text : { "", "x", "2x", "1.5", " 3", "99999999999999999999999" })
        EXPECT_FALSE(platform::parseInteger(text, 0, 6)) << text;
}

}
