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

// Day keys take a quick way past ICU's parser; it must give exactly what ICU gives, also around
// changes of offset at midnight and for the dates it leaves to ICU. The quoted dots make the same
// pattern without the quick way.
struct DayKeyZone {
    const char* name;
    const char* timeZone;
    const char* locale;
};

class DayKeyParsing : public testing::TestWithParam<DayKeyZone> {
protected:
    testing_support::TestEnvironment environment;
};

TEST_P(DayKeyParsing, MatchesICUForEveryDayAndOddText)
{
    environment.setDeviceSettings(
        Value(platform::Dictionary { { "timeZone", GetParam().timeZone }, { "locale", GetParam().locale } }));
    NSDateFormatter quick;
    quick.setDateFormat("dd.MM.yyyy");
    NSDateFormatter icu;
    icu.setDateFormat("dd'.'MM'.'yyyy");
    NSDateFormatter format;
    format.setDateFormat("dd.MM.yyyy");
    format.setTimeZone("UTC");
    std::vector<std::string> texts = { "29.02.2020", "29.02.2019", "31.04.2021", "00.01.2020", "01.13.2020", "1.1.2020",
        "01.01.20", "01.01.1582", "15.10.1582", "31.12.1899", "01.01.1900", "31.12.9999", "ab.cd.efgh", "01-01-2020",
        " 01.01.2020", "", "01.01.2020 " };
    // Every day from 1990 to 2040 (days around each offset change included).
    for (double date = 631152000; date < 2240524800; date += 86400)
        texts.push_back(format.stringFromDate(date));
    for (auto& text : texts)
        ASSERT_EQ(quick.dateFromString(text), icu.dateFromString(text)) << text;
}

INSTANTIATE_TEST_SUITE_P(Zones, DayKeyParsing,
    testing::Values(DayKeyZone { "UTC", "UTC", "en_US" }, DayKeyZone { "Berlin", "Europe/Berlin", "de_DE" },
        // Offset changes at midnight: the first day of summer time starts at 01:00.
        DayKeyZone { "SaoPaulo", "America/Sao_Paulo", "pt_BR" }, DayKeyZone { "Havana", "America/Havana", "es_CU" },
        DayKeyZone { "Beirut", "Asia/Beirut", "ar_LB" },
        // A whole day skipped (30 December 2011) when the zone crossed the date line.
        DayKeyZone { "Apia", "Pacific/Apia", "en_WS" },
        // Calendars and digits that are not Gregorian and Western stay with ICU.
        DayKeyZone { "BuddhistCalendar", "Asia/Bangkok", "th_TH" },
        DayKeyZone { "JapaneseCalendar", "Asia/Tokyo", "ja_JP@calendar=japanese" },
        DayKeyZone { "ArabicDigits", "Africa/Cairo", "ar_EG" }),
    [](const auto& info) { return std::string(info.param.name); });

}
