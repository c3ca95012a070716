/*
 * Tests the tweak in a simulated SpringBoard. Locking or unlocking merges the battery figures into
 * a per-day history property list, throttled, and copes with unreadable, vanished or locked files.
 * Locking empties the averages. The charging views show the tweak's rounded percentage but keep
 * SpringBoard's flags. Each test sets the tweak's figure globals directly, changes the lock
 * through SBLockScreenManager and then runs until idle before reading the history file.
 */
#include "TweakFixture.h"

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <LockScreen.h>
#include <SimulatedDevice/DeviceSettings.h>
#include <StatusText.h>
#include <Support/HistoryLockHolder.h>
#include <Support/TestNames.h>

namespace {

using testing_support::TweakFixture;

// The manual clock starts on 14.11.2023 at 22:13:20 UTC.
constexpr const char* kToday = "14.11.2023";

// Every field is text, as the history stores it. mC carries two decimals and dC a whole number, as
// the expected records show.
platform::Value record(const char* mC, const char* dC, const char* cy, const char* count)
{
    return platform::Dictionary { { "mC", mC }, { "dC", dC }, { "cy", cy }, { "count", count } };
}

// Shared by all cases, so SetUp sets it back to 0 before each one.
int s_readings = 0;

// Stands in for the tweak's reading: a lock before any reading takes one without a dictionary.
platform::MessageValue countedReading(const id&, SEL, const platform::MessageArguments& arguments)
{
    ++s_readings;
    // A reading started by a lock before any reading passes either no argument or nil.
    EXPECT_TRUE(arguments.empty() || arguments[0].isNil());
    // Sets figures as a real reading would, so the merge after it has something to write.
    tamsio::maxCapacity = 2444;
    tamsio::designCapacity = 2716;
    tamsio::cycleCount = 412;
    return {};
}

class LockScreenTest : public TweakFixture {
protected:
    void SetUp() override
    {
        TweakFixture::SetUp();
        s_readings = 0;
    }

    void startSpringBoard(const std::string& version = "12.4", bool enabled = true)
    {
        startProcess("com.apple.springboard", version);
        writeSettings(platform::Dictionary { { "enabled", enabled }, { "statusType", 9 }, { "statusType2", 8 } });
        tamsio::initialize();
    }
    void setFigures(double full, double design, int32_t cycles)
    {
        tamsio::maxCapacity = full;
        tamsio::designCapacity = design;
        tamsio::cycleCount = cycles;
    }
    // Locks or unlocks and waits for the merge it may have started.
    void setLocked(bool locked)
    {
        objc_msgSend(platform::sharedInstanceOf("SBLockScreenManager"), "_setUILocked:", locked);
        // Returns only once the merge the lock change may have started has finished.
        runUntilIdle();
    }
    // A missing or unreadable history reads as an empty Value.
    platform::Value history() const { return platform::readDictionary(kHistoryFilePath).value_or(platform::Value()); }
};

TEST_F(LockScreenTest, FirstMergeOfADayStartsItsRecord)
{
    startSpringBoard();
    setFigures(2650.5, 2716, 312);
    setLocked(true);
    // The first merge of a day has count 1, and 2650.5 is written as "2650.50".
    EXPECT_EQ(history(), platform::Value(platform::Dictionary { { kToday, record("2650.50", "2716", "312", "1") } }));
}

TEST_F(LockScreenTest, MergesIntoTheDaysRecordAndRoundsTheDesignMean)
{
    writePlist(kHistoryFilePath,
        platform::Dictionary { { kToday, record("2600.00", "2715", "300", "3") },
            { "13.11.2023", record("2590.00", "2716", "299", "7") } });
    startSpringBoard();
    setFigures(2700, 2716, 312);
    // Full capacity is averaged the same way, (3 × 2600 + 2700) / 4 = 2625. The cycles take the
    // newest figure, 312.
    setLocked(false);
    // (3 x 2715 + 2716) / 4 = 2715.25.
    EXPECT_EQ(history()[kToday], record("2625.00", "2715", "312", "4"));
    // The other day's record is left as it was.
    EXPECT_EQ(history()["13.11.2023"], record("2590.00", "2716", "299", "7"));
}

struct DesignMeanCase {
    // oldDesign and count are the stored record's texts, design is the new figure, and merged is
    // the expected dC.
    const char* oldDesign;
    const char* count;
    double design;
    const char* merged;
};

class DesignMeanTest : public LockScreenTest, public ::testing::WithParamInterface<DesignMeanCase> { };

TEST_P(DesignMeanTest, TheDesignMeanIsRoundedWhereTheAppWouldTruncate)
{
    writePlist(kHistoryFilePath,
        platform::Dictionary { { kToday, record("2600.00", GetParam().oldDesign, "300", GetParam().count) } });
    startSpringBoard();
    setFigures(2600, GetParam().design, 312);
    setLocked(true);
    EXPECT_EQ(history()[kToday]["dC"].stringValue(), GetParam().merged);
}

// With count 2, (2 × 2715 + 2717) / 3 = 2715.67, which is rounded to 2716. With count 0, -1 or the
// int maximum, whose increment would overflow, the new design stands alone.
INSTANTIATE_TEST_SUITE_P(Means, DesignMeanTest,
    ::testing::Values(DesignMeanCase { "2715", "2", 2717, "2716" }, // 2715.67, the app writes 2715
        DesignMeanCase { "2715", "3", 2716, "2715" }, // 2715.25
        DesignMeanCase { "2716", "0", 2700, "2700" }, // no merges yet
        DesignMeanCase { "2716", "-1", 2700, "2700" }, // a count that cannot be: no division by zero
        DesignMeanCase { "2716", "2147483647", 2700, "2700" }),
    [](const auto& info) {
        // Gives names such as "Design_2715_Count_2_New_2717".
        return testing_support::testName(
            "Design", info.param.oldDesign, "Count", info.param.count, "New", info.param.design);
    });

TEST_F(LockScreenTest, MergesAtMostOnceIn19AndAHalfSeconds)
{
    startSpringBoard();
    setFigures(2650, 2716, 312);
    setLocked(true);
    // Ten seconds after the first merge the throttle still holds.
    clock().advance(10);
    setLocked(false);
    EXPECT_EQ(history()[kToday]["count"].stringValue(), "1");
    clock().advance(9.5); // 19.5 s after the first merge: still within
    setLocked(true);
    EXPECT_EQ(history()[kToday]["count"].stringValue(), "1");
    // Now 20 s after the first merge, past the 19.5 s that still counted as within.
    clock().advance(0.5);
    setLocked(false);
    EXPECT_EQ(history()[kToday]["count"].stringValue(), "2");
}

TEST_F(LockScreenTest, ANewDayStartsANewRecordAndKeepsTheOld)
{
    startSpringBoard();
    setFigures(2650, 2716, 312);
    setLocked(true);
    // Two hours on from 22:13:20 UTC crosses midnight, so this merge lands under the next day's
    // key.
    clock().advance(2 * 3600);
    setFigures(2640, 2716, 313);
    setLocked(false);
    EXPECT_EQ(history()[kToday], record("2650.00", "2716", "312", "1"));
    EXPECT_EQ(history()["15.11.2023"], record("2640.00", "2716", "313", "1"));
}

TEST_F(LockScreenTest, AnUnreadableHistoryFileIsLeftUntouched)
{
    // Not a dictionary, so the merge must leave the bytes as they are.
    writeFile(kHistoryFilePath, "<plist>not a dictionary");
    startSpringBoard();
    setFigures(2650, 2716, 312);
    setLocked(true);
    EXPECT_EQ(platform::readFile(kHistoryFilePath), "<plist>not a dictionary");
}

TEST_F(LockScreenTest, AHistoryFileDeletedJustBeforeTheMergeReadsItIsStartedAfresh)
{
    writePlist(kHistoryFilePath, platform::Dictionary { { "13.11.2023", record("2600.00", "2716", "300", "2") } });
    startSpringBoard();
    setFigures(2650, 2716, 312);
    // Another program (the app's history page) deletes the file as the merge opens it.
    platform::setFileStepObserverForTesting([](platform::FileStep step, std::string_view path) {
        if (step == platform::FileStep::WillOpenForReading && path == kHistoryFilePath)
            platform::removeItem(path);
    });
    setLocked(true);
    // Cleared before the checks, so no later file step in this process removes the history.
    platform::setFileStepObserverForTesting(nullptr);
    EXPECT_EQ(
        this->history(), platform::Value(platform::Dictionary { { kToday, record("2650.00", "2716", "312", "1") } }));
}

TEST_F(LockScreenTest, WithoutFiguresNothingIsWrittenAndTheNextLockMergesAtOnce)
{
    startSpringBoard();
    setLocked(true);
    EXPECT_FALSE(platform::fileExists(kHistoryFilePath)) << "a record of zeros is of no use to its readers";
    // Only a second later, yet the merge runs, because the merge without figures did not start the
    // throttle.
    clock().advance(1);
    setFigures(2650, 2716, 312);
    setLocked(false);
    EXPECT_EQ(history()[kToday]["count"].stringValue(), "1");
}

// Another process keeps the history's lock far longer than a merge takes: SpringBoard waits for its
// merge before its next command, so the merge waits only briefly, writes nothing, and the next lock or
// unlock merges at once instead of 19.5 s later.
TEST_F(LockScreenTest, UnderALockHeldElsewhereTheMergeGivesUpSoonAndTheNextOneMerges)
{
    startSpringBoard();
    setFigures(2650, 2716, 312);
    {
        // Holds the history's lock as another process would, until the end of this block.
        testing_support::HistoryLockHolder app;
        ASSERT_TRUE(app.locked());
        setLocked(true);
        EXPECT_TRUE(app.holding()) << "SpringBoard waited for the other process";
    }
    // The merge that gave up wrote nothing.
    EXPECT_FALSE(platform::fileExists(kHistoryFilePath));
    // One second on, well inside 19.5 s, yet the next change merges because the merge that gave up
    // did not start the throttle.
    clock().advance(1);
    setFigures(2650, 2716, 313);
    setLocked(false);
    EXPECT_EQ(history(), platform::Value(platform::Dictionary { { kToday, record("2650.00", "2716", "313", "1") } }));
}

class LockReadingTest : public LockScreenTest, public ::testing::WithParamInterface<bool> { };

TEST_P(LockReadingTest, BeforeAnyReadingTheLockReadsThroughSpringBoardEnabledOrNot)
{
    startSpringBoard("12.4", GetParam());
    // Swaps SpringBoard's reading method for countedReading, so the test sees whether the lock
    // calls it and with what.
    class_replaceMethod(objc_getClass("SpringBoard"), "retrieveIOKitData:", countedReading, "v@:");
    setLocked(true);
    EXPECT_EQ(s_readings, 0) << "SpringBoard has not finished launching";
    EXPECT_FALSE(platform::fileExists(kHistoryFilePath));

    // Finishing launch lets a lock without figures read through SpringBoard.
    objc_msgSend(platform::springBoardApplication(), "applicationDidFinishLaunching:", nullptr);
    clock().advance(1);
    setLocked(false);
    EXPECT_EQ(s_readings, 1);
    EXPECT_EQ(history()[kToday], record("2444.00", "2716", "412", "1"));

    // Twenty seconds on, past the throttle. Figures are already set, so the merge needs no
    // reading.
    clock().advance(20);
    setLocked(true);
    EXPECT_EQ(s_readings, 1) << "figures are there now";
    EXPECT_EQ(history()[kToday]["count"].stringValue(), "2");
}

INSTANTIATE_TEST_SUITE_P(EnabledOrNot, LockReadingTest, ::testing::Bool(),
    [](const auto& info) { return std::string(info.param ? "Enabled" : "Disabled"); });

TEST_F(LockScreenTest, LockingEmptiesTheAveragesWhateverTheThrottleSays)
{
    startSpringBoard();
    setFigures(2000, 2716, 312);
    // These feed the status string. The two posts below put two entries into the averages.
    tamsio::capacity = 1500;
    tamsio::instantAmperage = "-300";
    auto post = [] {
        tamsio::retrieveBatteryCapacity();
        return tamsio::createBatteryString();
    };
    post();
    post();
    setLocked(false);
    EXPECT_EQ(tamsio::averageArray->size(), 2u) << "unlocking leaves the averages";

    clock().advance(1); // within the throttle
    setLocked(true);
    EXPECT_TRUE(tamsio::averageArray->empty());
    EXPECT_TRUE(tamsio::averageArray2->empty());
    EXPECT_EQ(tamsio::averageValue, 0);
    EXPECT_EQ(tamsio::averageValue2, 0);

    tamsio::instantAmperage = "-600";
    // With the averages emptied, one post averages only -600, so both parts of the string show it.
    EXPECT_EQ(post(), "-600mA -600");
    EXPECT_EQ(tamsio::averageArray->size(), 1u);
    EXPECT_EQ(tamsio::averageArray2->size(), 1u);
}

struct ChargingViewCase {
    const char* version;
    const char* chargingView; // the version's own charging view, or null
};

class ChargingViewTest : public LockScreenTest, public ::testing::WithParamInterface<ChargingViewCase> { };

TEST_P(ChargingViewTest, TheChargingViewsShowTheTweaksRoundedPercentage)
{
    // The registry reports 40 % while charging, which the views must not show.
    writePlist(std::string(platform::DeviceSettings::registryPath),
        platform::Dictionary { { "CurrentCapacity", 40 }, { "IsCharging", true } });
    startSpringBoard(GetParam().version);
    auto percentOf
        = [](const char* view) { return platform::sharedInstanceOf(view)->valueForKey("chargePercentage").intValue(); };

    // Before the first status-bar post the tweak's percentage is still 0.
    setLocked(true);
    // The view shows 0, not the registry's 40, which shows the hook supplies the percentage.
    EXPECT_EQ(percentOf("SBLockScreenBatteryFillView"), 0);

    tamsio::capacity = 1709.5; // 85.475 % of 2000
    tamsio::maxCapacity = 2000;
    tamsio::retrieveBatteryCapacity();
    setLocked(false);
    // A fresh lock after the reading shows the figure read above.
    setLocked(true);
    // 85.475 is shown as 85.
    EXPECT_EQ(percentOf("SBLockScreenBatteryFillView"), 85);
    if (GetParam().chargingView) {
        EXPECT_EQ(percentOf(GetParam().chargingView), 85);
    }
    // The headless screen's record of what SpringBoard shows.
    auto screen = platform::springBoardScreen();
    EXPECT_TRUE(screen.chargingViewShown);
    EXPECT_EQ(screen.lockScreenPercent, 85);
}

// The hooks change the percentage only: whatever flags SpringBoard gives its charging views reach them.
TEST_F(LockScreenTest, TheChargingViewBelowNineGetsItsDetailedFlagUnchanged)
{
    startSpringBoard("8.4");
    tamsio::roundedCapacity = 85;
    id chargingView = platform::sharedInstanceOf("SBLockScreenBatteryChargingView");
    for (bool detailed : { true, false }) {
        // SpringBoard passes 40. Only the percentage is replaced, and the detailed flag arrives as
        // given.
        objc_msgSend(chargingView, "setChargePercentage:detailed:", 40, detailed);
        EXPECT_EQ(chargingView->valueForKey("chargePercentage").intValue(), 85);
        EXPECT_EQ(chargingView->valueForKey("detailed").boolValue(), detailed);
    }
}

TEST_F(LockScreenTest, TheChargingViewOfNineGetsBothFlagsUnchanged)
{
    startSpringBoard("9.3");
    tamsio::roundedCapacity = 85;
    id singleView = platform::sharedInstanceOf("_SBLockScreenSingleBatteryChargingView");
    for (auto [isCharging, detailed] :
        { std::pair { true, false }, { false, true }, { true, true }, { false, false } }) {
        // Names the flag pair in any failure inside this round.
        SCOPED_TRACE(testing::Message() << "isCharging " << isCharging << ", detailed " << detailed);
        objc_msgSend(singleView, "setPrimaryChargePercentage:isCharging:detailed:", 40, isCharging, detailed);
        EXPECT_EQ(singleView->valueForKey("chargePercentage").intValue(), 85);
        EXPECT_EQ(singleView->valueForKey("isCharging").boolValue(), isCharging);
        EXPECT_EQ(singleView->valueForKey("detailed").boolValue(), detailed);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ChargingViewTest,
    ::testing::Values(ChargingViewCase { "8.4", "SBLockScreenBatteryChargingView" },
        ChargingViewCase { "9.3", "_SBLockScreenSingleBatteryChargingView" }, ChargingViewCase { "12.4", nullptr }),
    [](const auto& info) {
        // Gives names such as "iOS8_4".
        std::string name = info.param.version;
        std::replace(name.begin(), name.end(), '.', '_');
        return "iOS" + name;
    });

}
