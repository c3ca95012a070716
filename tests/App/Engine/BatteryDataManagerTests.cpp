/*
 * Drives BatteryDataManager through EngineFixture, which supplies a settable clock, a registry
 * entry changed key by key, the texts of the shown rows, the manager itself and a count of posted
 * notifications. The manager reads the entry once when it is created. A one-second timer then
 * counts down from a start taken from the entry's UpdateTime, and the manager reads again when the
 * count reaches one or less; only these timed reads post a notification. The parameterised suites
 * pin the figures, clamps, localized texts and wear verdicts that a read produces, and what
 * survives when IOKit symbols or the entry file are missing or malformed. The last tests check the
 * ratio colours and how they theme a navigation bar and the delegate's window.
 */
#include "EngineFixture.h"

#include <Base/Clock.h>
#include <Base/RunLoop.h>
#include <Engine/UIColorFlatColor.h>
#include <Foundation/NSTimer.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIFont.h>
#include <UIKit/UINavigationBar.h>
#include <UIKit/UIWindow.h>

#include <Support/TestNames.h>
#include <cmath>
#include <dlfcn.h>
#include <optional>
#include <vector>

using platform::Value;
using testing_support::EngineFixture;

namespace {

// MARK: - Creation and the shared instance

using BatteryDataManagerCreation = EngineFixture;

// The second call returns the manager the first one made. The read on creation fills all six rows
// but posts no notification, and the countdown starts at 20.
TEST_F(BatteryDataManagerCreation, FirstUseReadsOnceAndStartsTheOneSecondTimer)
{
    auto manager = BatteryDataManager::sharedInstance();
    EXPECT_EQ(BatteryDataManager::sharedInstance(), manager);
    EXPECT_EQ(manager->displayTexts().count(), 6u);
    EXPECT_EQ(manager->countdown(), 20);
    ASSERT_TRUE(manager->refreshTimer());
    EXPECT_TRUE(manager->refreshTimer()->isValid());
    EXPECT_TRUE(manager->refreshTimer()->repeats());
    EXPECT_EQ(manager->refreshTimer()->timeInterval(), 1.0);
    EXPECT_EQ(notifications(), 0);
}

// create does not leave a second manager next to the first: the newest one becomes the shared
// instance.
TEST_F(BatteryDataManagerCreation, ANewlyCreatedManagerBecomesTheSharedOne)
{
    auto first = BatteryDataManager::sharedInstance();
    auto second = BatteryDataManager::create();
    EXPECT_NE(first, second);
    EXPECT_EQ(BatteryDataManager::sharedInstance(), second);
}

// MARK: - The first countdown

struct FirstCountdownCase {
    const char* name;
    std::optional<double> secondsBeforeNow; // nullopt: the entry has no "UpdateTime"
    std::optional<int64_t> updateTime; // a fixed value instead
    // The countdown the freshly made manager must start with.
    long expected;
};

class FirstCountdown : public EngineFixture, public ::testing::WithParamInterface<FirstCountdownCase> { };

TEST_P(FirstCountdown, FollowsTheRegistrysUpdateTime)
{
    const auto& test = GetParam();
    // Whole seconds in the registry, half a second on the clock where the case asks for a fraction.
    double now = 1700000000.0;
    // For the 10.5 case the clock moves to 1700000000.5, so the stored whole second 1699999990
    // lies 10.5 s back. Whole-second cases keep the clock at exactly 1700000000.
    if (test.secondsBeforeNow && std::floor(*test.secondsBeforeNow) != *test.secondsBeforeNow)
        now += 0.5;
    clock().set(now);
    if (test.secondsBeforeNow)
        changeRegistry("UpdateTime", Value(static_cast<long long>(now - *test.secondsBeforeNow)));
    // A fixed UpdateTime is stored as given. The stamps 0 and 1 must still give 20, the same as a
    // missing key.
    if (test.updateTime)
        changeRegistry("UpdateTime", Value(static_cast<long long>(*test.updateTime)));
    EXPECT_EQ(manager()->countdown(), test.expected);
}

// The expected counts are 23 less the seconds since UpdateTime: 23 now, 13 after ten seconds, 12
// after 10.5 (12.5 with the half dropped), and -7 after thirty.
INSTANTIATE_TEST_SUITE_P(UpdateTimes, FirstCountdown,
    ::testing::Values(FirstCountdownCase { "Missing", std::nullopt, std::nullopt, 20 },
        FirstCountdownCase { "Zero", std::nullopt, 0, 20 }, FirstCountdownCase { "One", std::nullopt, 1, 20 },
        FirstCountdownCase { "Now", 0.0, std::nullopt, 23 },
        FirstCountdownCase { "TenSecondsAgo", 10.0, std::nullopt, 13 },
        FirstCountdownCase { "TenAndAHalfSecondsAgo", 10.5, std::nullopt, 12 },
        FirstCountdownCase { "ThirtySecondsAgo", 30.0, std::nullopt, -7 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatteryDataManagerCreation, AFirstCountdownBelowOneReadsAtTheFirstTick)
{
    // Thirty seconds back gives -7. One second of run loop fires the timer, which reads the
    // changed voltage, restarts the count at 20 and posts once.
    changeRegistry("UpdateTime", Value(static_cast<long long>(platform::now() - 30)));
    auto manager = this->manager();
    ASSERT_EQ(manager->countdown(), -7);
    changeRegistry("Voltage", 4012);
    platform::RunLoop::main().runFor(1.0);
    EXPECT_EQ(manager->countdown(), 20);
    EXPECT_EQ(text(RawDataVoltageRowID), "4.01 V");
    EXPECT_EQ(notifications(), 1);
}

// MARK: - The tick

struct TickCase {
    const char* name;
    long before;
    long after;
    // Whether the tick reads again: if so, the voltage row shows the changed 4012 instead of the
    // fixture's 3870.
    bool reads;
};

class CountdownTick : public EngineFixture, public ::testing::WithParamInterface<TickCase> { };

TEST_P(CountdownTick, CountsDownOrReadsAndAnnounces)
{
    auto manager = this->manager();
    // setCountdown plants the count, so one direct tick can be checked without running the timer.
    manager->setCountdown(GetParam().before);
    changeRegistry("Voltage", 4012);
    manager->countdownTick();
    EXPECT_EQ(manager->countdown(), GetParam().after);
    EXPECT_EQ(text(RawDataVoltageRowID), GetParam().reads ? "4.01 V" : "3.87 V");
    EXPECT_EQ(notifications(), GetParam().reads ? 1 : 0);
}

// A tick above one only decrements (2 becomes 1). At one, zero or any negative count it reads,
// posts one notification and restarts at 20.
INSTANTIATE_TEST_SUITE_P(Countdowns, CountdownTick,
    ::testing::Values(TickCase { "Two", 2, 1, false }, TickCase { "One", 1, 20, true },
        TickCase { "Zero", 0, 20, true }, TickCase { "MinusFive", -5, 20, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatteryDataManagerCreation, TheTimerReadsEveryTwentySecondsAndObserversSeeEveryValue)
{
    auto manager = this->manager();
    std::vector<long> seen;
    // The observer gets each new countdown value, so 40 ticks give 40 values.
    manager->addObserver(this, "countdown",
        [&](const std::string&, const Value& value) { seen.push_back(static_cast<long>(value.integerValue())); });
    // Nineteen ticks count 19 down to 1. The twentieth finds 1, reads, posts and resets to 20,
    // which is why seen[19] is 20 and seen[20] is 19 again.
    platform::RunLoop::main().runFor(19.0);
    EXPECT_EQ(notifications(), 0);
    platform::RunLoop::main().runFor(1.0);
    EXPECT_EQ(notifications(), 1);
    platform::RunLoop::main().runFor(20.0);
    EXPECT_EQ(notifications(), 2);
    ASSERT_EQ(seen.size(), 40u);
    EXPECT_EQ(seen[0], 19);
    EXPECT_EQ(seen[18], 1);
    EXPECT_EQ(seen[19], 20);
    EXPECT_EQ(seen[20], 19);
    // The observer captures locals by reference, so it is removed before they go out of scope.
    manager->removeObserver(this, "countdown");
}

TEST_F(BatteryDataManagerCreation, AReadingAskedForByOthersLeavesTheCountdownAloneAndPostsNothing)
{
    auto manager = this->manager();
    // A count of 7 and an observer show that refreshBatteryData alone neither moves the count nor
    // notifies, although the rows do take the new voltage.
    manager->setCountdown(7);
    int changes = 0;
    manager->addObserver(this, "countdown", [&](const std::string&, const Value&) { ++changes; });
    changeRegistry("Voltage", 4012);
    manager->refreshBatteryData();
    EXPECT_EQ(text(RawDataVoltageRowID), "4.01 V");
    EXPECT_EQ(manager->countdown(), 7);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(notifications(), 0);
    manager->removeObserver(this, "countdown");
}

TEST_F(BatteryDataManagerCreation, ADroppedManagerStopsTicking)
{
    auto timer = manager()->refreshTimer();
    // Dropping the shared instance invalidates its timer. Thirty seconds of run loop then bring no
    // read and no notification.
    BatteryDataManager::resetSharedInstanceForTesting();
    EXPECT_FALSE(timer->isValid());
    platform::RunLoop::main().runFor(30.0);
    EXPECT_EQ(notifications(), 0);
}

// MARK: - Figures

using BatteryReading = EngineFixture;

TEST_F(BatteryReading, ReadsEveryFigureOfTheEntry)
{
    // The fixture's entry gives these figures. A level of 50 % of the 2700 full charge is 1350,
    // and a health of 2700 / 2716 * 100, about 99.41, lies below 99.5 and so reads Very good.
    auto manager = this->manager();
    EXPECT_EQ(manager->designCapacity(), 2716);
    EXPECT_EQ(manager->currentCapacity(), 1350);
    EXPECT_EQ(manager->maxCapacity(), 2700);
    EXPECT_EQ(manager->amperage(), -250);
    EXPECT_EQ(manager->instantAmperage(), -345);
    EXPECT_DOUBLE_EQ(manager->temperature(), 25.0);
    EXPECT_EQ(manager->cycleCount(), 412);
    EXPECT_EQ(manager->voltage(), 3870);
    EXPECT_EQ(manager->batterySerial(), std::optional<std::string>("F5D8123ABCD"));
    EXPECT_EQ(manager->batteryLevel(), 50.0);
    EXPECT_EQ(manager->levelCapacity(), 1350.0);
    EXPECT_DOUBLE_EQ(manager->health(), 2700.0 / 2716.0 * 100.0);
    EXPECT_EQ(manager->chargingStatus(), "Inactive");
    EXPECT_EQ(text(RawDataCycleCountRowID), "412");
    EXPECT_EQ(text(RawDataChargingStateRowID), "Inactive");
    // The current row shows InstantAmperage and the charger-current row shows Amperage.
    EXPECT_EQ(text(RawDataCurrentRowID), "-345 mA");
    EXPECT_EQ(text(RawDataChargerCurrentRowID), "-250 mA");
    EXPECT_EQ(manager->healthStatusText(), "Very good");
    EXPECT_FALSE(manager->accessories()) << "no accessory framework on this device";
}

struct ChargerCase {
    const char* name;
    Value fullyCharged;
    Value isCharging;
    const char* expected;
};

class ChargerState : public EngineFixture, public ::testing::WithParamInterface<ChargerCase> { };

TEST_P(ChargerState, GivesTheLocalizedTextOfTheState)
{
    changeRegistry("FullyCharged", GetParam().fullyCharged);
    changeRegistry("IsCharging", GetParam().isCharging);
    EXPECT_EQ(manager()->chargingStatus(), GetParam().expected);
    EXPECT_EQ(text(RawDataChargingStateRowID), GetParam().expected);
}

// FullyCharged wins over IsCharging. A key counts only as true or 1, so 2 and missing keys both
// give Inactive.
INSTANTIATE_TEST_SUITE_P(States, ChargerState,
    ::testing::Values(ChargerCase { "FullAndCharging", Value(true), Value(true), "Fully charged" },
        ChargerCase { "FullAsNumber", Value(1), Value(0), "Fully charged" },
        ChargerCase { "Charging", Value(false), Value(true), "Charging" },
        ChargerCase { "Idle", Value(false), Value(false), "Inactive" },
        ChargerCase { "KeysMissing", Value(), Value(), "Inactive" },
        ChargerCase { "TwoIsNotOne", Value(2), Value(2), "Inactive" }),
    [](const auto& info) { return std::string(info.param.name); });

struct ClampCase {
    const char* name;
    int design;
    double rawCurrent;
    double rawMax;
    double current;
    // The expected clamped figures. maxCapacity must equal rawMax unchanged.
    double health;
};

class ChargeAndHealth : public EngineFixture, public ::testing::WithParamInterface<ClampCase> { };

TEST_P(ChargeAndHealth, AreClampedButTheFullChargeCapacityIsNot)
{
    const auto& test = GetParam();
    changeRegistry("DesignCapacity", test.design);
    changeRegistry("AppleRawCurrentCapacity", test.rawCurrent);
    changeRegistry("AppleRawMaxCapacity", test.rawMax);
    auto manager = this->manager();
    EXPECT_EQ(manager->currentCapacity(), test.current);
    EXPECT_EQ(manager->maxCapacity(), test.rawMax);
    EXPECT_NEAR(manager->health(), test.health, 1e-9);
}

// Charge is clamped to 0..rawMax (-12 becomes 0, 3100 becomes 3000) and health to at most 100
// (2800 / 2716 would be about 103.1). With a design capacity of 0, 2444 / 0 is infinite, and the
// case expects 100 from the cap.
INSTANTIATE_TEST_SUITE_P(Figures, ChargeAndHealth,
    ::testing::Values(ClampCase { "NegativeCharge", 3000, -12, 3000, 0, 100 },
        ClampCase { "ChargeAboveFull", 3000, 3100, 3000, 3000, 100 },
        ClampCase { "HealthCapped", 2716, 1000, 2800, 1000, 100 },
        ClampCase { "WornBattery", 2716, 1000, 2444, 1000, 2444.0 / 2716.0 * 100.0 },
        ClampCase { "NoDesignCapacity", 0, 1000, 2444, 1000, 100 }),
    [](const auto& info) { return std::string(info.param.name); });

struct DisplayCase {
    const char* name;
    const char* locale;
    int unit;
    const char* voltage;
    const char* temperature;
};

class DisplayTexts : public EngineFixture, public ::testing::WithParamInterface<DisplayCase> { };

TEST_P(DisplayTexts, FollowTheLocaleAndTheTemperatureUnit)
{
    // The locale comes from the device settings and the temperature unit from the app's defaults.
    setDeviceSettings(Value(platform::Dictionary { { "locale", GetParam().locale } }));
    defaults()->setInteger(GetParam().unit, "temperatureUnit");
    EXPECT_EQ(text(RawDataVoltageRowID), GetParam().voltage);
    EXPECT_EQ(text(RawDataTemperatureRowID), GetParam().temperature);
    EXPECT_EQ(text(RawDataCurrentRowID), "-345 mA");
}

// Unit 0 gives Celsius, and every other tested value (1, 7 and -1) gives Fahrenheit: 25 * 9 / 5 +
// 32 = 77.0. The German locale only turns the decimal point into a comma, and the current row,
// having no decimals, stays the same.
INSTANTIATE_TEST_SUITE_P(Locales, DisplayTexts,
    ::testing::Values(DisplayCase { "EnglishCelsius", "en_US", 0, "3.87 V", "25.0 \u00b0C" },
        DisplayCase { "EnglishFahrenheit", "en_US", 1, "3.87 V", "77.0 \u00b0F" },
        DisplayCase { "EnglishOtherUnit", "en_US", 7, "3.87 V", "77.0 \u00b0F" },
        DisplayCase { "EnglishUnitFromASettingOfZero", "en_US", -1, "3.87 V", "77.0 \u00b0F" },
        DisplayCase { "GermanCelsius", "de_DE", 0, "3,87 V", "25,0 \u00b0C" },
        DisplayCase { "GermanFahrenheit", "de_DE", 1, "3,87 V", "77,0 \u00b0F" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatteryReading, InstantAmperageAndUpdateTimeKeepTheirValuesWhenMissing)
{
    // Once read, InstantAmperage and UpdateTime keep their values when a later entry lacks them,
    // while Amperage, still present, takes its new -300.
    changeRegistry("UpdateTime", Value(1699999990LL));
    auto manager = this->manager();
    ASSERT_EQ(manager->instantAmperage(), -345);
    changeRegistry("InstantAmperage", Value());
    changeRegistry("UpdateTime", Value());
    changeRegistry("Amperage", -300);
    manager->refreshBatteryData();
    EXPECT_EQ(manager->amperage(), -300);
    EXPECT_EQ(manager->instantAmperage(), -345);
    EXPECT_EQ(manager->updateTime(), 1699999990);
    EXPECT_EQ(text(RawDataCurrentRowID), "-345 mA");
}

TEST_F(BatteryReading, MissingKeysReadAsZeroAndTheSerialAsNil)
{
    // An entry holding only CurrentCapacity: every other figure is 0 and the serial is absent, yet
    // all six rows are still made from the zeros.
    writeRegistry({ { "CurrentCapacity", 80 } });
    auto manager = this->manager();
    EXPECT_EQ(manager->designCapacity(), 0);
    EXPECT_EQ(manager->voltage(), 0);
    EXPECT_FALSE(manager->batterySerial());
    EXPECT_EQ(manager->displayTexts().count(), 6u);
    EXPECT_EQ(text(RawDataVoltageRowID), "0.00 V");
    EXPECT_EQ(text(RawDataCurrentRowID), "0 mA");
    // 0 / 0 is not a number: the lowest band and the last verdict.
    EXPECT_TRUE(std::isnan(manager->health()));
    EXPECT_EQ(manager->healthStatusText(), "Replace");
}

// MARK: - The registry part skipped

struct SkipCase {
    const char* name;
    const char* missingSymbol;
};

class RegistrySkipped : public EngineFixture, public ::testing::WithParamInterface<SkipCase> { };

TEST_P(RegistrySkipped, WhenAFunctionCannotBeFound)
{
    auto manager = this->manager();
    // A planted maxCapacity of 2000 and the health taken before the lookup is broken are what must
    // survive the skipped registry read.
    manager->setMaxCapacity(2000);
    double health = manager->health();
    std::string missing = GetParam().missingSymbol;
    // Each case hides one IOKit name from the lookup, and every other name resolves through dlsym.
    platform::setSymbolLookup([missing](const std::string& name) -> void* {
        return name == missing ? nullptr : ::dlsym(RTLD_DEFAULT, name.c_str());
    });
    changeRegistry("Voltage", 4012);
    changeRegistry("CurrentCapacity", 40);
    manager->refreshBatteryData();
    // The rows are cleared and the registry figures stay (voltage 3870, not 4012). The level still
    // follows CurrentCapacity 40, and levelCapacity is 40 % of 2000, that is 800. The eight
    // runtimes are still computed.
    EXPECT_EQ(manager->displayTexts().count(), 0u);
    EXPECT_EQ(manager->voltage(), 3870);
    EXPECT_EQ(manager->health(), health);
    EXPECT_EQ(manager->batteryLevel(), 40.0);
    EXPECT_EQ(manager->levelCapacity(), 800.0);
    EXPECT_EQ(manager->remainingRuntimes().count(), 8u);
}

INSTANTIATE_TEST_SUITE_P(Symbols, RegistrySkipped,
    ::testing::Values(SkipCase { "ServiceMatching", "IOServiceMatching" },
        SkipCase { "GetMatchingService", "IOServiceGetMatchingService" },
        SkipCase { "CreateProperties", "IORegistryEntryCreateCFProperties" },
        SkipCase { "ObjectRelease", "IOObjectRelease" }, SkipCase { "MasterPort", "kIOMasterPortDefault" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatteryReading, WithoutIOServiceMatchingTheFirstReadingHasNoFigures)
{
    platform::setSymbolLookup([](const std::string& name) -> void* {
        return name == "IOServiceMatching" ? nullptr : ::dlsym(RTLD_DEFAULT, name.c_str());
    });
    auto manager = this->manager();
    // When the name is missing from the start, no registry figure ever arrives. A maxCapacity of 0
    // gives a levelCapacity of 0 and a standby runtime of 0.00, while the level still reads 50.
    EXPECT_EQ(manager->displayTexts().count(), 0u);
    EXPECT_EQ(manager->maxCapacity(), 0);
    EXPECT_EQ(manager->levelCapacity(), 0);
    EXPECT_EQ(manager->batteryLevel(), 50.0);
    EXPECT_EQ(manager->remainingRuntimes()["standby"].stringValue(), "0.00");
}

TEST_F(BatteryReading, TheLinkedIOKitIsFoundByName)
{
    // kIOMasterPortDefault is a variable, not a function, and must still be found by the same name
    // lookup.
    EXPECT_NE(platform::lookupSymbol("IOServiceMatching"), nullptr);
    EXPECT_NE(platform::lookupSymbol("kIOMasterPortDefault"), nullptr);
}

// MARK: - Broken registry entries

struct BrokenEntryCase {
    const char* name;
    std::optional<std::string> bytes; // nullopt: no entry file at all
};

class BrokenRegistryEntry : public EngineFixture, public ::testing::WithParamInterface<BrokenEntryCase> { };

TEST_P(BrokenRegistryEntry, SkipsTheRegistryPartAndKeepsTheFigures)
{
    auto manager = this->manager();
    // Each case gets a good first read. After that, missing, empty, cut-off, array-rooted and
    // unreadable bytes must all be handled the same way.
    if (GetParam().bytes)
        writeFile(testing_support::kRegistryPath, *GetParam().bytes);
    else
        platform::removeItem(testing_support::kRegistryPath);
    manager->refreshBatteryData();
    // The rows are emptied, but the figures from the first read (2716 and 2700) and the eight
    // runtimes remain.
    EXPECT_EQ(manager->displayTexts().count(), 0u);
    EXPECT_EQ(manager->designCapacity(), 2716);
    EXPECT_EQ(manager->maxCapacity(), 2700);
    EXPECT_EQ(manager->remainingRuntimes().count(), 8u);
}

INSTANTIATE_TEST_SUITE_P(Entries, BrokenRegistryEntry,
    ::testing::Values(BrokenEntryCase { "Missing", std::nullopt }, BrokenEntryCase { "Empty", std::string() },
        BrokenEntryCase { "Truncated",
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                        "<key>DesignCapacity</key>\n<integer>27") },
        BrokenEntryCase { "ArrayRoot",
            std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>") },
        BrokenEntryCase { "Garbage", std::string("\x01\x02not a property list\xff") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatteryReading, ValuesOfTheWrongTypeReadAsMissingKeys)
{
    auto manager = this->manager();
    // Every key first gets an array. Voltage then gets a dictionary and Serial a number, while
    // CurrentCapacity stays a valid 50.
    platform::Dictionary entry;
    for (const char* key :
        { "DesignCapacity", "AppleRawCurrentCapacity", "AppleRawMaxCapacity", "Amperage", "Temperature", "CycleCount",
            "Voltage", "Serial", "InstantAmperage", "UpdateTime", "FullyCharged", "IsCharging" })
        entry[key] = Value(platform::Array { Value(1), Value("x") });
    entry["CurrentCapacity"] = 50;
    entry["Voltage"] = Value(platform::Dictionary { { "value", 3900 } });
    entry["Serial"] = 12345;
    writeRegistry(entry);
    manager->refreshBatteryData();
    // Wrong types read as 0 or as an absent serial. InstantAmperage, as with a missing key, keeps
    // its earlier -345, and the rows are still made from the zeros.
    EXPECT_EQ(manager->designCapacity(), 0);
    EXPECT_EQ(manager->maxCapacity(), 0);
    EXPECT_EQ(manager->voltage(), 0);
    EXPECT_FALSE(manager->batterySerial());
    EXPECT_EQ(manager->instantAmperage(), -345);
    EXPECT_EQ(manager->chargingStatus(), "Inactive");
    EXPECT_EQ(manager->displayTexts().count(), 6u);
    EXPECT_EQ(manager->remainingRuntimes()["video"].stringValue(), "0.00");
}

TEST_F(BatteryReading, NumbersStoredAsTextReadAsThePlatformReadsThem)
{
    // Text is read as a number the way the platform reads it: the leading space and the trailing
    // mV are passed over, giving 3870.
    changeRegistry("DesignCapacity", "2716");
    changeRegistry("Voltage", " 3870mV");
    auto manager = this->manager();
    EXPECT_EQ(manager->designCapacity(), 2716);
    EXPECT_EQ(manager->voltage(), 3870);
}

// MARK: - Wear verdict and colours

struct VerdictCase {
    double health;
    const char* expected;
};

class WearVerdict : public EngineFixture, public ::testing::WithParamInterface<VerdictCase> { };

TEST_P(WearVerdict, IsChosenFromTheTopThreshold)
{
    auto manager = this->manager();
    manager->setHealth(GetParam().health);
    manager->updateHealthStatusText();
    EXPECT_EQ(manager->healthStatusText(), GetParam().expected);
}

// Bands are taken from the top: As new from 99.5 up, then lower bounds of 95, 90, 80 and 70. So
// 99.49 is already Very good, and 69.99 and NaN, which meets no bound, fall to Replace.
INSTANTIATE_TEST_SUITE_P(Thresholds, WearVerdict,
    ::testing::Values(VerdictCase { 100, "As new" }, VerdictCase { 99.5, "As new" }, VerdictCase { 99.49, "Very good" },
        VerdictCase { 95, "Very good" }, VerdictCase { 94.99, "Good" }, VerdictCase { 90, "Good" },
        VerdictCase { 80, "Fair" }, VerdictCase { 70, "Worn" }, VerdictCase { 69.99, "Replace" },
        VerdictCase { 0, "Replace" }, VerdictCase { NAN, "Replace" }),
    [](const auto& info) { return testing_support::testName("Health", info.param.health); });

TEST_F(BatteryReading, AMissingVerdictTextShowsItsKey)
{
    // A main bundle with an empty strings table makes the localized lookups return their keys: the
    // verdict shows WearLevel2 and charging shows chargerActive. The inactive state reads Inactive
    // either way.
    installMainBundle(testing_support::kAppBundlePath,
        Value(platform::Dictionary { { "CFBundleIdentifier", "com.kelvanoria.Tamsio" } }), "");
    auto manager = this->manager();
    EXPECT_EQ(manager->healthStatusText(), "WearLevel2");
    EXPECT_EQ(manager->chargingStatus(), "Inactive");
    changeRegistry("IsCharging", true);
    manager->refreshBatteryData();
    EXPECT_EQ(manager->chargingStatus(), "chargerActive");
}

TEST_F(BatteryReading, RatioColorsFollowTheLatestHealth)
{
    auto manager = this->manager();
    ASSERT_TRUE(manager->ratioColor());
    ASSERT_TRUE(manager->ratioColorDark());
    // 99.4 % lies in the top band; its darker variant has three quarters of its brightness.
    UIColor top = *manager->ratioColor();
    double brightness = 0;
    double darkBrightness = 0;
    top.getHue(nullptr, nullptr, &brightness, nullptr);
    manager->ratioColorDark()->getHue(nullptr, nullptr, &darkBrightness, nullptr);
    EXPECT_NEAR(darkBrightness, brightness * 0.75, 1e-12);

    changeRegistry("AppleRawMaxCapacity", 2363); // 87 %
    manager->refreshBatteryData();
    // 2363 / 2716 is about 87.0 %, between 80 and 90, so the manager gives that band's yellow and
    // the Fair verdict.
    EXPECT_EQ(*manager->ratioColor(), UIColor(1.0, 222.0 / 255.0, 0.0, 1.0));
    EXPECT_EQ(manager->healthStatusText(), "Fair");
}

// A delegate that only owns the window the theme colours.
class WindowDelegate : public UIApplicationDelegate {
public:
    // The theme reaches this window through the application's delegate, and the window lives as
    // long as the delegate does.
    std::shared_ptr<UIWindow> window() const override { return m_window; }

private:
    std::shared_ptr<UIWindow> m_window { std::make_shared<UIWindow>() };
};

TEST_F(BatteryReading, TheBarThemeRecomputesTheColoursFromTheCurrentHealth)
{
    auto manager = this->manager();
    auto delegate = std::make_shared<WindowDelegate>();
    // A delegate is installed for the theme and removed at the end, so no later test sees it.
    UIApplication::sharedApplication().setDelegate(delegate);
    auto bar = std::make_shared<UINavigationBar>();
    // A title font is set first so the test can see it dropped.
    bar->setTitleTextAttributes({ .font = UIFont::systemFontOfSize(30), .foregroundColor = UIColor::blackColor() });

    // A health set after the last reading: the colours kept from that reading are stale.
    manager->setHealth(87);
    // The theme takes its colours from the health of 87, not from the ones stored at the last
    // read, giving the yellow band and its darker variant.
    manager->applyThemeToNavigationBar(bar);
    UIColor yellow(1.0, 222.0 / 255.0, 0.0, 1.0);
    auto dark = FlatColor::darkerColor(yellow);
    EXPECT_EQ(manager->ratioColor(), yellow);
    EXPECT_EQ(manager->ratioColorDark(), dark);
    EXPECT_EQ(bar->barTintColor(), dark);
    EXPECT_EQ(bar->tintColor(), UIColor::whiteColor());
    // Only the white title colour is left; the font is dropped.
    EXPECT_EQ(bar->titleTextAttributes(),
        (NSTextAttributes { .font = std::nullopt, .foregroundColor = UIColor::whiteColor() }));
    // The delegate's window takes the same darker colour as the bar tint.
    EXPECT_EQ(delegate->window()->backgroundColor(), dark);
    UIApplication::sharedApplication().setDelegate(nullptr);
}

}
