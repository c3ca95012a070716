#include "Support/DeviceFixture.h"

#include <Foundation/NSDateFormatter.h>
#include <Foundation/NSLocale.h>

using platform::Value;

namespace {

class DateFormatter : public testing_support::DeviceFixture { };

// 1700000000 is 14 November 2023, 22:13:20 UTC; 23:13:20 in Berlin.
constexpr double kSample = 1700000000.0;

TEST_F(DateFormatter, UsesTheDevicesTimeZoneUnlessTold)
{
    NSDateFormatter utc;
    utc.setDateFormat("dd.MM.yyyy HH:mm");
    EXPECT_EQ(utc.timeZone(), "UTC");
    EXPECT_EQ(utc.stringFromDate(kSample + 3600), "14.11.2023 23:13");

    setDeviceSettings(Value(platform::Dictionary { { "timeZone", "Europe/Berlin" } }));
    NSDateFormatter berlin;
    berlin.setDateFormat("dd.MM.yyyy HH:mm");
    EXPECT_EQ(berlin.stringFromDate(kSample + 3600), "15.11.2023 00:13");
    berlin.setTimeZone("America/New_York");
    EXPECT_EQ(berlin.stringFromDate(kSample), "14.11.2023 17:13");
}

TEST_F(DateFormatter, ParsesStrictlyAndWhole)
{
    NSDateFormatter formatter;
    formatter.setDateFormat("dd.MM.yyyy");
    EXPECT_EQ(formatter.dateFromString("14.11.2023"), 1699920000.0);
    EXPECT_EQ(formatter.dateFromString("31.02.2019"), std::nullopt);
    EXPECT_EQ(formatter.dateFromString("14.11.2023x"), std::nullopt);
    EXPECT_EQ(formatter.dateFromString(""), std::nullopt);
    EXPECT_EQ(formatter.dateFromString("yesterday"), std::nullopt);
    formatter.setTimeZone("Europe/Berlin");
    EXPECT_EQ(formatter.dateFromString("14.11.2023"), 1699920000.0 - 3600);
}

TEST_F(DateFormatter, TemplatesAndStylesFollowTheLocale)
{
    EXPECT_EQ(NSDateFormatter::dateFormatFromTemplate("EEEdMMMyyyy", NSLocale("en_US")), "EEE, MMM d, yyyy");
    EXPECT_EQ(NSDateFormatter::dateFormatFromTemplate("MMMdd", NSLocale("en_US")), "MMM dd");
    EXPECT_EQ(NSDateFormatter::dateFormatFromTemplate("MMMdd", NSLocale("de_DE")), "dd. MMM");

    NSDateFormatter formatter;
    formatter.setDateStyle(NSDateFormatterStyle::ShortStyle);
    EXPECT_EQ(formatter.stringFromDate(kSample), "11/14/23");
    formatter.setLocale(NSLocale::localeWithLocaleIdentifier("de_DE"));
    EXPECT_EQ(formatter.stringFromDate(kSample), "14.11.23");
    formatter.setDateFormat("EEEE");
    EXPECT_EQ(formatter.stringFromDate(kSample), "Dienstag");
}

}
