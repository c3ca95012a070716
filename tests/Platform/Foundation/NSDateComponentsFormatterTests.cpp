/*
 * Checks the abbreviated text NSDateComponentsFormatter gives for a time interval under a chosen
 * set of units. The cases cover how the seconds are split, which parts are left out, what zero and
 * unusable input give, and the locale's wording. Each call goes through format, which builds a new
 * formatter, so no setting carries over from one call to the next.
 */
#include "Support/DeviceFixture.h"

#include <Foundation/NSDateComponentsFormatter.h>

#include <cmath>

using platform::Value;

namespace {

class DateComponentsFormatter : public testing_support::DeviceFixture {
protected:
    // A missing result becomes "(none)", so a plain string comparison can tell no text apart from
    // any real text.
    std::string format(double seconds, unsigned units)
    {
        NSDateComponentsFormatter formatter;
        formatter.setUnitsStyle(NSDateComponentsFormatterUnitsStyle::Abbreviated);
        formatter.setAllowedUnits(units);
        return formatter.stringFromTimeInterval(seconds).value_or("(none)");
    }

    static constexpr unsigned kAll
        = NSCalendarUnitDay | NSCalendarUnitHour | NSCalendarUnitMinute | NSCalendarUnitSecond;
    static constexpr unsigned kHoursMinutes = NSCalendarUnitHour | NSCalendarUnitMinute;
};

TEST_F(DateComponentsFormatter, SplitsIntoTheAllowedUnitsAndLeavesOutZeros)
{
    // 93784 s is 86400 + 7200 + 180 + 4, so every allowed unit gets a part.
    EXPECT_EQ(format(93784, kAll), "1d 2h 3m 4s");
    EXPECT_EQ(format(86400, kAll), "1d");
    EXPECT_EQ(format(3660, kAll), "1h 1m");
    // Days not allowed: the hours take them; seconds not allowed: they are dropped, not rounded.
    EXPECT_EQ(format(93784, kHoursMinutes), "26h 3m");
    // 3599.9 s is 59 minutes and 59.9 seconds; with no seconds unit the rest is cut off, not
    // rounded up to 1h.
    EXPECT_EQ(format(3599.9, kHoursMinutes), "59m");
    EXPECT_EQ(format(59.99, NSCalendarUnitSecond), "59s");
}

TEST_F(DateComponentsFormatter, NothingShowsTheSmallestUnitAtZero)
{
    // Zero in every unit still gives text: the smallest allowed unit, shown as 0.
    EXPECT_EQ(format(0, kHoursMinutes), "0m");
    EXPECT_EQ(format(0.5, NSCalendarUnitSecond), "0s");
    // 30 s is under one minute, the smallest allowed unit, so it also shows 0m.
    EXPECT_EQ(format(30, kHoursMinutes), "0m");
}

TEST_F(DateComponentsFormatter, UnusableInputGivesNoText)
{
    EXPECT_EQ(format(std::nan(""), kAll), "(none)");
    EXPECT_EQ(format(INFINITY, kAll), "(none)");
    EXPECT_EQ(format(60, 0), "(none)");
    // The sign goes once in front of the whole text, not on each part.
    EXPECT_EQ(format(-3660, kAll), "-1h 1m");
}

TEST_F(DateComponentsFormatter, WritesTheCurrentLocalesUnits)
{
    setDeviceSettings(Value(platform::Dictionary { { "locale", "de_DE" } }));
    EXPECT_EQ(format(3900, kHoursMinutes), "1 Std., 5 Min.");
    setDeviceSettings(Value(platform::Dictionary { { "locale", "fr_FR" } }));
    EXPECT_EQ(format(3900, kHoursMinutes), "1h 5min");
}

}
