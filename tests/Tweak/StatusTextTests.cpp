/*
 * Tests the status text built from battery figures. apply copies a Figures into tamsio's globals.
 * post runs retrieveBatteryCapacity before createBatteryString, so each post updates the rounded
 * capacity and averaging windows and then returns the text. SetUp gives every test fresh windows.
 * The suites cover item types, the fallback of a time left with no estimate, locale formatting,
 * the choice of item pair by charger state, rounding and clamping, and how many samples the
 * windows keep.
 */
#include "TweakFixture.h"

#include <StatusText.h>

namespace {

using testing_support::TweakFixture;

// The figures and choices the status text is made from, as a reading and initPrefs leave them.
struct Figures {
    double capacity { 1500 };
    double maxCapacity { 2000 };
    double designCapacity { 2500 };
    double temperature { 30.0 };
    std::optional<std::string> current { "-300" };
    int32_t charging { 0 };
    int32_t item1 { 0 };
    // -1 is no item, and window 3 makes each averaging window hold 4 samples.
    int32_t item2 { -1 };
    int32_t unit { 1 };
    int32_t window { 3 };
};

class StatusTextTest : public TweakFixture {
protected:
    void SetUp() override
    {
        TweakFixture::SetUp();
        // New windows for each test, so samples from an earlier test never enter an average.
        tamsio::averageArray = std::make_shared<tamsio::SampleWindow>();
        tamsio::averageArray2 = std::make_shared<tamsio::SampleWindow>();
    }

    void apply(const Figures& figures)
    {
        tamsio::capacity = figures.capacity;
        tamsio::maxCapacity = figures.maxCapacity;
        tamsio::designCapacity = figures.designCapacity;
        tamsio::temperatureOrig = figures.temperature;
        tamsio::instantAmperage = figures.current;
        tamsio::chargerConnected = figures.charging;
        // The same pair shows on battery and on the charger unless a test sets them apart.
        tamsio::statusBarSwitch = tamsio::statusBarSwitch21 = figures.item1;
        tamsio::statusBarSwitch2 = tamsio::statusBarSwitch22 = figures.item2;
        tamsio::iUnit = figures.unit;
        // apply always overwrites xAverage, so a test that wants the value from initPrefs must
        // copy it into the figures first.
        tamsio::xAverage = figures.window;
    }
    // One status-bar post: the figures, then the text.
    std::string post()
    {
        tamsio::retrieveBatteryCapacity();
        return tamsio::createBatteryString();
    }
    std::string post(const Figures& figures)
    {
        apply(figures);
        return post();
    }
};

struct ItemCase {
    const char* name;
    Figures figures;
    std::string text;
};

class StatusItemTextTest : public StatusTextTest, public ::testing::WithParamInterface<ItemCase> { };

TEST_P(StatusItemTextTest, ShowsTheItemsOfTheChosenTypes) { EXPECT_EQ(post(GetParam().figures), GetParam().text); }

// Starts from the defaults so that each case below states only the fields it changes.
Figures with(std::function<void(Figures&)> change)
{
    Figures figures;
    change(figures);
    return figures;
}

// With the defaults (1500 mAh at -300 mA, 30.0 °C, unit 1), item types 0 to 13 each give one text,
// while 14 and -5 give none.
INSTANTIATE_TEST_SUITE_P(Types, StatusItemTextTest,
    ::testing::Values(
        // 1500 of 2000 mAh is 75 %; of the 2500 mAh design capacity 60 %.
        ItemCase { "Percent", with([](Figures& f) { f.item1 = 0; }), "75%" },
        ItemCase { "ChargeValue", with([](Figures& f) { f.item1 = 1; }), "1500" },
        ItemCase { "ChargeWithUnit", with([](Figures& f) { f.item1 = 2; }), "1500mAh" },
        ItemCase { "TemperatureValue", with([](Figures& f) { f.item1 = 3; }), "30.0" },
        ItemCase { "TemperatureCelsius", with([](Figures& f) { f.item1 = 4; }), "30.0°C" },
        ItemCase { "TemperatureFahrenheit", with([](Figures& f) {
                      // Unit 2 turns 30.0 °C into 30 × 9 / 5 + 32 = 86.0 °F.
                      f.item1 = 4;
                      f.unit = 2;
                  }),
            "86.0°F" },
        ItemCase { "FahrenheitValue", with([](Figures& f) {
                      f.item1 = 3;
                      f.unit = 2;
                  }),
            "86.0" },
        // 1500 mAh at a steady -300 mA lasts 300 minutes.
        ItemCase { "TimeLeft", with([](Figures& f) { f.item1 = 5; }), "5:00" },
        ItemCase { "PercentSpaced", with([](Figures& f) { f.item1 = 6; }), "75 %" },
        ItemCase { "PercentDecimal", with([](Figures& f) {
                      // 1333 of 2000 is 66.65 %, shown with one decimal as 66.7.
                      f.item1 = 7;
                      f.capacity = 1333;
                  }),
            "66.7" },
        ItemCase { "CurrentValue", with([](Figures& f) { f.item1 = 8; }), "-300" },
        ItemCase { "CurrentWithUnit", with([](Figures& f) { f.item1 = 9; }), "-300mA" },
        ItemCase { "DesignPercentValue", with([](Figures& f) { f.item1 = 10; }), "60" },
        ItemCase { "DesignPercent", with([](Figures& f) { f.item1 = 11; }), "60%" },
        ItemCase { "DesignPercentDecimal", with([](Figures& f) {
                      // 1333 of the 2500 design capacity is 53.32 %, shown as 53.3.
                      f.item1 = 12;
                      f.capacity = 1333;
                  }),
            "53.3" },
        ItemCase { "TimeLeftHours", with([](Figures& f) { f.item1 = 13; }), "5.0h" },
        ItemCase { "TwoItemsJoinedByABlank", with([](Figures& f) {
                      f.item1 = 2;
                      f.item2 = 4;
                  }),
            "1500mAh 30.0°C" },
        ItemCase { "TypesOutsideTheRangeShowNothing", with([](Figures& f) {
                      f.item1 = 14;
                      f.item2 = -5;
                  }),
            "" },
        ItemCase { "AnItemOfNoTypeLeavesTheOther", with([](Figures& f) {
                      // A leading blank remains when item 1 has no type, while an empty item 2
                      // adds none.
                      f.item1 = -1;
                      f.item2 = 2;
                  }),
            " 1500mAh" },
        // No current known yet: every averaged item shows the percentage.
        ItemCase { "NoCurrentTimeLeft", with([](Figures& f) {
                      // 1700 of 2000 mAh is 85 %, the figure both items fall back on.
                      f.item1 = 5;
                      f.item2 = 13;
                      f.current.reset();
                      f.capacity = 1700;
                  }),
            "85% 85%" },
        ItemCase { "NoCurrentMeanCurrent", with([](Figures& f) {
                      f.item1 = 8;
                      f.item2 = 9;
                      f.current.reset();
                      f.capacity = 1700;
                  }),
            "85% 85%" },
        // A charging current: a plus sign on item 1 only.
        ItemCase { "ChargingCurrentSignedOnItemOne", with([](Figures& f) {
                      f.item1 = 8;
                      f.item2 = 8;
                      f.current = "850";
                  }),
            "+850 850" },
        ItemCase { "ChargingCurrentWithUnit", with([](Figures& f) {
                      f.item1 = 9;
                      f.item2 = 9;
                      f.current = "850";
                  }),
            "+850mA 850mA" },
        ItemCase { "MeanCurrentCapped", with([](Figures& f) {
                      f.item1 = 8;
                      f.current = "700000";
                  }),
            "+599940" },
        ItemCase { "MeanCurrentHasNoLowerCap", with([](Figures& f) {
                      f.item1 = 9;
                      f.current = "-700000";
                  }),
            "-700000mA" },
        // Minutes just under and over an hour.
        ItemCase { "MinutesRoundedUnderAnHour", with([](Figures& f) {
                      // Under an hour the minutes are rounded and marked m, so 59.6 becomes 60m,
                      // not 1:00.
                      f.item1 = 5;
                      f.capacity = 298; // 59.6 minutes at -300 mA
                  }),
            "60m" },
        ItemCase { "HoursAndMinutesTruncated", with([](Figures& f) {
                      // Over an hour the leftover minutes are cut, not rounded, so 61.9 gives
                      // 1:01.
                      f.item1 = 5;
                      f.capacity = 309.5; // 61.9 minutes
                  }),
            "1:01" },
        ItemCase { "HoursWithOneDecimal", with([](Figures& f) {
                      // 200 minutes is 3.33 h, shown with one decimal.
                      f.item1 = 13;
                      f.capacity = 1000; // 200 minutes
                  }),
            "3.3h" },
        // Nothing known yet: no division by a zero capacity.
        ItemCase { "NoCapacitiesYet", with([](Figures& f) {
                      f.item1 = 7;
                      f.item2 = 11;
                      f.capacity = 0;
                      f.maxCapacity = 0;
                      f.designCapacity = 0;
                  }),
            "0.0 0%" }),
    [](const auto& info) { return std::string(info.param.name); });

// An estimate-less time left (charging, or a current of 0 or above) falls back on the percentage.
struct FallbackCase {
    const char* name;
    int32_t item1;
    int32_t item2;
    int32_t charging;
    const char* current;
    std::string text;
};

class TimeLeftFallbackTest : public StatusTextTest, public ::testing::WithParamInterface<FallbackCase> { };

TEST_P(TimeLeftFallbackTest, ShowsThePercentageWhereTheEstimateWouldBe)
{
    Figures figures;
    figures.capacity = 1700;
    figures.item1 = GetParam().item1;
    figures.item2 = GetParam().item2;
    figures.charging = GetParam().charging;
    figures.current = GetParam().current;
    EXPECT_EQ(post(figures), GetParam().text);
}

// Every case has 1700 of 2000 mAh (85 %) and a time left with no estimate. The percentage shows
// once even when both items ask for it, as in ItemTwoAfterAPercentItem and BothTimeLeft. An item
// with its own text keeps it, so ItemTwoAfterAnItemOfOwnText gives "1700mAh 85%".
INSTANTIATE_TEST_SUITE_P(Fallbacks, TimeLeftFallbackTest,
    ::testing::Values(FallbackCase { "ChargingItemTwoNone", 5, -1, 1, "500", "85%" },
        FallbackCase { "ChargingItemTwoOwnText", 5, 2, 1, "500", "1700mAh" },
        FallbackCase { "ChargingItemTwoPercent", 5, 0, 1, "500", " 85%" },
        FallbackCase { "HoursChargingItemTwoNone", 13, -1, 1, "500", "85%" },
        FallbackCase { "PositiveCurrentOnBattery", 5, -1, 0, "0", "85%" },
        FallbackCase { "ItemTwoAfterAnItemOfOwnText", 2, 5, 1, "500", "1700mAh 85%" },
        FallbackCase { "ItemTwoAfterAPercentItem", 0, 5, 1, "500", "85%" },
        FallbackCase { "BothTimeLeft", 5, 13, 1, "500", "85%" }),
    [](const auto& info) { return std::string(info.param.name); });

// The pane offers every item of the contract's table: each must show something, or the owner picks
// an item that leaves the status bar blank.
TEST_F(StatusTextTest, EveryItemThePaneOffersShowsAText)
{
    // Only the item of type StatusItemNone may give an empty text, and the title names a failing
    // item in the message.
    for (const StatusItemChoice& item : kStatusItems) {
        Figures figures;
        figures.item1 = item.type;
        EXPECT_EQ(post(figures).empty(), item.type == StatusItemNone) << item.title;
    }
}

TEST_F(StatusTextTest, ItemsFollowTheLocalesDecimalSeparatorButNotItsDigitsGrouping)
{
    // de_DE uses a decimal comma and groups thousands with a dot. The text takes the comma, as in
    // 5,0h and 29,5°C, but keeps 1500 ungrouped.
    setDeviceSettings(platform::Dictionary { { "locale", "de_DE" } });
    Figures figures;
    figures.item1 = 13;
    figures.item2 = 4;
    figures.capacity = 1500;
    figures.temperature = 29.5;
    EXPECT_EQ(post(figures), "5,0h 29,5°C");
    figures.item1 = 2;
    figures.item2 = -1;
    EXPECT_EQ(post(figures), "1500mAh");
}

TEST_F(StatusTextTest, ChargingAndBatteryPairsAreChosenByTheChargerState)
{
    Figures figures;
    apply(figures);
    // On battery the pair 2 and 4 shows. Once the charger is connected, the pair 0 and 9 shows
    // with the charging current 850, which as item 2 gets no plus sign.
    tamsio::statusBarSwitch = 2;
    tamsio::statusBarSwitch2 = 4;
    tamsio::statusBarSwitch21 = 0;
    tamsio::statusBarSwitch22 = 9;
    EXPECT_EQ(post(), "1500mAh 30.0°C");
    tamsio::chargerConnected = 1;
    tamsio::instantAmperage = "850";
    EXPECT_EQ(post(), "75% 850mA");
}

TEST_F(StatusTextTest, RoundedPercentageRoundsHalfUpAndAChargeBelowOneCountsAsOne)
{
    Figures figures;
    figures.capacity = 1709; // 85.45 %
    post(figures);
    EXPECT_EQ(tamsio::roundedCapacity, 85);
    figures.capacity = 1710; // 85.5 %
    post(figures);
    EXPECT_EQ(tamsio::roundedCapacity, 86);
    // A charge of 0.2 mAh shows as 1 under item type 1.
    figures.capacity = 0.2;
    figures.item1 = 1;
    EXPECT_EQ(post(figures), "1");
    // A reading above the full charge is clamped, so the capacity becomes 2000 and the percentage
    // 100.
    figures.capacity = 2100; // above the full charge
    post(figures);
    EXPECT_EQ(tamsio::capacity, 2000);
    EXPECT_EQ(tamsio::roundedCapacity, 100);
}

// choice is the xAverage setting as written to the preferences; held is how many samples each
// window keeps once initPrefs has read it.
struct WindowCase {
    int32_t choice;
    size_t held;
};

class AverageWindowTest : public StatusTextTest, public ::testing::WithParamInterface<WindowCase> { };

TEST_P(AverageWindowTest, AWindowHoldsOneSampleMoreThanItsSizeAndAveragesThem)
{
    // initPrefs must read the written choice before apply runs. The figures then carry
    // tamsio::xAverage so that apply does not reset it to the default 3.
    writeSettings(platform::Dictionary { { "xAverage", GetParam().choice } });
    tamsio::initPrefs();
    Figures figures;
    figures.item1 = 9;
    figures.item2 = 8;
    figures.window = tamsio::xAverage;
    apply(figures);
    // 60 posts with currents -100, -200, … -6000 overfill every window in the cases, the largest
    // of which holds 46.
    for (int i = 0; i < 60; ++i) {
        tamsio::instantAmperage = std::to_string(-100 * (i + 1));
        post();
    }
    // Items 9 and 8 both show the current, so both windows fill alike.
    EXPECT_EQ(tamsio::averageArray->size(), GetParam().held);
    EXPECT_EQ(tamsio::averageArray2->size(), GetParam().held);
    // The mean of the last `held` samples -6000, -5900, ...
    double expected = -(6000 + 6000 - 100.0 * (GetParam().held - 1)) / 2;
    EXPECT_DOUBLE_EQ(tamsio::averageValue, expected);
    EXPECT_DOUBLE_EQ(tamsio::averageValue2, expected);
}

INSTANTIATE_TEST_SUITE_P(Choices, AverageWindowTest,
    ::testing::Values(
        WindowCase { 0, 4 }, WindowCase { 1, 16 }, WindowCase { 2, 46 }, WindowCase { 3, 2 }, WindowCase { 7, 8 }),
    [](const auto& info) { return "Choice" + std::to_string(info.param.choice); });

TEST_F(StatusTextTest, SteadyCurrentWindowFillsToFourFromTheFourthPost)
{
    Figures figures;
    figures.item1 = 5;
    apply(figures);
    // The steady -300 mA keeps the estimate at 5:00 while the window grows 1, 2, 3, 4 and then
    // stays at 4.
    for (size_t posts = 1; posts <= 5; ++posts) {
        EXPECT_EQ(post(), "5:00");
        EXPECT_EQ(tamsio::averageArray->size(), std::min<size_t>(posts, 4));
    }
    EXPECT_TRUE(tamsio::averageArray2->empty()) << "an item of no type keeps no window";
}

TEST_F(StatusTextTest, ASmallerWindowKeepsItsLengthUntilEmptied)
{
    Figures figures;
    figures.item1 = 8;
    figures.window = 45;
    apply(figures);
    for (int i = 0; i < 50; ++i)
        post();
    ASSERT_EQ(tamsio::averageArray->size(), 46u);
    // Shrinking xAverage does not trim the window: each post drops one sample and adds one, so 46
    // stay.
    tamsio::xAverage = 3;
    post();
    EXPECT_EQ(tamsio::averageArray->size(), 46u) << "one sample out, one in";

    // A change of charger state empties both windows; from then on the smaller size holds.
    tamsio::chargerConnected = 1;
    post();
    EXPECT_EQ(tamsio::averageArray->size(), 1u);
    // After the reset, 1 sample and then 5 more posts reach the new limit of 4.
    for (int i = 0; i < 5; ++i)
        post();
    EXPECT_EQ(tamsio::averageArray->size(), 4u);
}

TEST_F(StatusTextTest, TimeLeftWhileChargingEmptiesItsWindowAndShowsNoEstimate)
{
    Figures figures;
    figures.item1 = 5;
    figures.item2 = 8;
    apply(figures);
    post();
    post();
    tamsio::chargerConnected = 1;
    // The charging pair keeps items 5 and 8, so the charger change empties both windows. Item 5's
    // window then stays empty, while item 8's takes the 400 mA sample.
    tamsio::statusBarSwitch21 = 5;
    tamsio::statusBarSwitch22 = 8;
    tamsio::instantAmperage = "400";
    post();
    EXPECT_TRUE(tamsio::averageArray->empty());
    EXPECT_EQ(tamsio::averageValue, 0);
    EXPECT_EQ(tamsio::averageArray2->size(), 1u) << "emptied by the charger change, then one sample";
    EXPECT_EQ(tamsio::averageValue2, 400);
}

TEST_F(StatusTextTest, AZeroOrNegativeWindowSizeHoldsOneSample)
{
    Figures figures;
    figures.item1 = 8;
    // Like a window of 0, a window of -2 keeps one sample, so each post replaces it.
    figures.window = -2;
    apply(figures);
    for (int i = 0; i < 3; ++i)
        post();
    EXPECT_EQ(tamsio::averageArray->size(), 1u);
}

}
