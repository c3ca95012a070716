/*
 * Checks locale-aware number text from NSNumberFormatter and the case-insensitive text order of
 * LocalizedCaseInsensitiveOrder. The number tests cover grouping, decimal marks and rounding under
 * an explicit locale and under the device's locale. The order tests fix how case, accents, digits
 * and the locale affect a comparison. They also check that comparing sort keys gives the same
 * result as compare for every pair in a mixed list.
 */
#include "Support/DeviceFixture.h"

#include <Foundation/LocalizedCompare.h>
#include <Foundation/NSLocale.h>
#include <Foundation/NSNumberFormatter.h>

#include <algorithm>
#include <cmath>
#include <limits>

using platform::ComparisonResult;
using platform::Value;

namespace {

class NumberFormatter : public testing_support::DeviceFixture { };

TEST_F(NumberFormatter, DecimalStyleFollowsTheLocaleAndRoundsHalfToEven)
{
    NSNumberFormatter formatter;
    formatter.setNumberStyle(NSNumberFormatterStyle::DecimalStyle);
    formatter.setMaximumFractionDigits(2);
    EXPECT_EQ(formatter.stringFromNumber(12.5), "12.5");
    // Going through float moves the value slightly away from -2.7984. At two digits it becomes
    // -2.80, and the trailing zero is dropped.
    EXPECT_EQ(formatter.stringFromNumber(double(float(-2.7984))), "-2.8");
    EXPECT_EQ(formatter.stringFromNumber(3.0), "3");
    // 0.125 lies exactly halfway between 0.12 and 0.13, so the even last digit wins.
    EXPECT_EQ(formatter.stringFromNumber(0.125), "0.12");
    EXPECT_EQ(formatter.stringFromNumber(1234.5), "1,234.5");

    formatter.setLocale(NSLocale::localeWithLocaleIdentifier("de_DE"));
    EXPECT_EQ(formatter.stringFromNumber(12.5), "12,5");
    EXPECT_EQ(formatter.stringFromNumber(1234.5), "1.234,5");

    // The device's locale, read when the formatter is made.
    setDeviceSettings(Value(platform::Dictionary { { "locale", "fr_FR" } }));
    NSNumberFormatter french;
    french.setNumberStyle(NSNumberFormatterStyle::DecimalStyle);
    // No maximum is set here, so the formatter's default gives 0.1234 three fraction digits.
    EXPECT_EQ(french.stringFromNumber(0.1234), "0,123");
}

TEST_F(NumberFormatter, InfinityAndNotANumberHaveTexts)
{
    NSNumberFormatter formatter;
    formatter.setNumberStyle(NSNumberFormatterStyle::DecimalStyle);
    EXPECT_EQ(formatter.stringFromNumber(-std::numeric_limits<double>::infinity()), "-∞");
    EXPECT_EQ(formatter.stringFromNumber(std::nan("")), "NaN");
}

class LocalizedOrder : public testing_support::DeviceFixture { };

TEST_F(LocalizedOrder, IgnoresCaseKeepsAccentsAndComparesDigitsAsText)
{
    EXPECT_EQ(platform::localizedCaseInsensitiveCompare("apple", "APPLE"), ComparisonResult::Same);
    EXPECT_EQ(platform::localizedCaseInsensitiveCompare("apple", "Banana"), ComparisonResult::Ascending);
    EXPECT_EQ(platform::localizedCaseInsensitiveCompare("résumé", "resume"), ComparisonResult::Descending);
    // Digits compare as characters, so "10" sorts before "9" because '1' comes before '9'.
    EXPECT_EQ(platform::localizedCaseInsensitiveCompare("10", "9"), ComparisonResult::Ascending);
    EXPECT_EQ(platform::localizedCaseInsensitiveCompare("-86400", "0"), ComparisonResult::Ascending);

    // Swedish orders "ä" after "z"; English beside "a".
    EXPECT_EQ(platform::LocalizedCaseInsensitiveOrder("sv_SE").compare("äpple", "zebra"), ComparisonResult::Descending);
    EXPECT_EQ(platform::LocalizedCaseInsensitiveOrder("en_US").compare("äpple", "zebra"), ComparisonResult::Ascending);
}

TEST_F(LocalizedOrder, SortKeysOrderAsTheComparison)
{
    platform::LocalizedCaseInsensitiveOrder order;
    // The list holds numbers of different lengths and signs, case variants, an accented capital, a
    // 300-character string and the empty string, so the keys are tested beyond short ASCII words.
    std::vector<std::string> texts = { "599616000", "-31622400", "0", "99999999", "100000000", "Zeta", "alpha", "ALPHA",
        "Ärger", std::string(300, 'x'), "" };
    for (auto& a : texts) {
        for (auto& b : texts) {
            // The ternary maps the order of the two keys onto the same three results that compare
            // gives; "alpha" and "ALPHA" must therefore have equal keys.
            auto byKey = order.sortKey(a) < order.sortKey(b) ? ComparisonResult::Ascending
                : order.sortKey(a) == order.sortKey(b)       ? ComparisonResult::Same
                                                             : ComparisonResult::Descending;
            EXPECT_EQ(byKey, order.compare(a, b)) << a << " vs " << b;
        }
    }
}

}
