/*
 * Tests how the battery data manager turns a device model into rated hours per use, taken from a
 * built-in table or from one stored under the web-service runtime-table setting, and into
 * remaining runtimes. The expected texts fit rated hours × 60 × current ÷ design capacity, with
 * two decimals. The fixture's helpers set capacities directly or through the simulated registry.
 * Most tests call calculateRuntimes or refreshBatteryData before reading the rates, so stored
 * tables and capacity changes show only after one of them runs.
 */
#include "Engine/WebServiceConfiguration.h"
#include "EngineFixture.h"

using platform::Value;
using testing_support::EngineFixture;

namespace {

class BatteryRuntimes : public EngineFixture {
protected:
    // A half-charged battery of the default device: 1350 of 2700 mAh, designed for 2716.
    std::shared_ptr<BatteryDataManager> halfCharged()
    {
        auto manager = this->manager();
        manager->setCurrentCapacity(1350);
        manager->setMaxCapacity(2700);
        manager->setDesignCapacity(2716);
        return manager;
    }
    std::string remaining(const std::shared_ptr<BatteryDataManager>& manager, const char* use)
    {
        return manager->remainingRuntimes()[use].stringValue();
    }
    // Replaces the device settings with a dictionary holding only the model.
    void setModel(const char* model) { setDeviceSettings(Value(platform::Dictionary { { "model", model } })); }
};

// Checks the table's shape: every model has exactly the eight use keys, each held as text, plus
// three spot values across device families.
TEST_F(BatteryRuntimes, TheBuiltInTableHoldsEightyFourModels)
{
    const auto& table = BatteryDataManager::builtInRuntimeTable();
    EXPECT_EQ(table.count(), 84u);
    for (const auto& [model, entry] : *table.dictionary()) {
        EXPECT_EQ(entry.count(), 8u) << model;
        for (const auto& use : BatteryDataManager::runtimeUseKeys())
            EXPECT_TRUE(entry[use].isString()) << model << " " << use;
    }
    EXPECT_EQ(table["iPad4,6"]["lteBrowsing"].stringValue(), "9");
    EXPECT_EQ(table["iPod7,1"]["audio"].stringValue(), "40");
    EXPECT_EQ(table["iPhone2,1"]["standby"].stringValue(), "300");
}

// Video: 13 h × 60 = 780 min, × 1350 / 2716 = 387.70. gsmTalkTime is "0.00" because its rated
// hours are 0 for this model.
TEST_F(BatteryRuntimes, FollowTheChargeAgainstTheNewBattery)
{
    auto manager = halfCharged();
    manager->calculateRuntimes();
    EXPECT_EQ(manager->ratedVideo(), 13);
    EXPECT_EQ(manager->ratedUmtsTalkTime(), 21);
    EXPECT_EQ(manager->ratedStandby(), 240);
    EXPECT_EQ(remaining(manager, "video"), "387.70");
    EXPECT_EQ(remaining(manager, "gsmTalkTime"), "0.00");
    EXPECT_EQ(manager->remainingRuntimes().count(), 8u);
}

// After the refresh the charge is 2700 of 2716, so 780 × 2700 / 2716 = 775.41.
TEST_F(BatteryRuntimes, EveryReadingRecomputesThem)
{
    auto manager = this->manager();
    EXPECT_EQ(remaining(manager, "video"), "387.70");
    changeRegistry("AppleRawCurrentCapacity", 2700);
    manager->refreshBatteryData();
    EXPECT_EQ(remaining(manager, "video"), "775.41");
}

// With all three capacities equal, the factor is 1: standby 240 h × 60 = 14400, audio 60 h × 60 =
// 3600.
TEST_F(BatteryRuntimes, AFullNewBatteryLastsItsRatedHours)
{
    auto manager = this->manager();
    manager->setCurrentCapacity(2716);
    manager->setMaxCapacity(2716);
    manager->setDesignCapacity(2716);
    manager->calculateRuntimes();
    EXPECT_EQ(remaining(manager, "standby"), "14400.00");
    EXPECT_EQ(remaining(manager, "audio"), "3600.00");
}

// A German locale would write a decimal comma. The text must keep the point.
TEST_F(BatteryRuntimes, TextsCarryNoLocale)
{
    setDeviceSettings(Value(platform::Dictionary { { "locale", "de_DE" } }));
    auto manager = halfCharged();
    manager->calculateRuntimes();
    EXPECT_EQ(remaining(manager, "video"), "387.70");
}

struct TableCase {
    const char* name;
    const char* model;
    Value stored; // null: nothing stored
    double video;
    double standby;
    double gsmTalkTime;
};

class RuntimeTable : public BatteryRuntimes, public ::testing::WithParamInterface<TableCase> { };

// Each case sets the model, stores the table only when one is given, recomputes, and checks three
// rated values and that all eight runtimes are still present.
TEST_P(RuntimeTable, GivesTheModelsHoursOrTheDefaults)
{
    const auto& test = GetParam();
    setModel(test.model);
    if (!test.stored.isNull())
        defaults()->setObject(test.stored, webServiceSetting(RemoteRuntimeTableKey));
    auto manager = halfCharged();
    manager->calculateRuntimes();
    EXPECT_EQ(manager->ratedVideo(), test.video);
    EXPECT_EQ(manager->ratedStandby(), test.standby);
    EXPECT_EQ(manager->ratedGsmTalkTime(), test.gsmTalkTime);
    EXPECT_EQ(manager->remainingRuntimes().count(), 8u);
}

Value storedTable(const char* model, platform::Dictionary entry)
{
    return Value(platform::Dictionary { { model, Value(std::move(entry)) } });
}

// Models the tables don't know, and stored tables that don't fit, fall back to 13 video, 240
// standby and 0 GSM hours. A stored entry may hold text or numbers, and a use it lacks reads as 0.
INSTANTIATE_TEST_SUITE_P(Tables, RuntimeTable,
    ::testing::Values(TableCase { "BuiltIn", "iPhone4,1", Value(), 10, 200, 14 },
        TableCase { "UnknownModel", "iPhone99,1", Value(), 13, 240, 0 },
        TableCase { "StoredEntry", "iPhone10,3",
            storedTable("iPhone10,3", { { "video", "10.5" }, { "standby", 300 }, { "gsmTalkTime", "7" } }), 10.5, 300,
            7 },
        // A stored table is used alone, even where the built-in one knows the model.
        TableCase {
            "StoredTableLacksModel", "iPhone4,1", storedTable("iPhone10,3", { { "video", "10.5" } }), 13, 240, 0 },
        TableCase { "StoredEntryLacksUses", "iPhone10,3", storedTable("iPhone10,3", { { "video", "11" } }), 11, 0, 0 },
        // Too small to be a double: the platform's scanner gives 0, not an infinity of hours.
        TableCase { "StoredEntryUnderflows", "iPhone10,3",
            storedTable("iPhone10,3", { { "video", "1e-400" }, { "standby", "-1e-400" }, { "gsmTalkTime", "2" } }), 0,
            0, 2 },
        TableCase { "StoredTableNotADictionary", "iPhone4,1", Value("not a table"), 13, 240, 0 },
        TableCase { "StoredEntryNotADictionary", "iPhone4,1",
            Value(platform::Dictionary { { "iPhone4,1", Value(platform::Array { Value(1) }) } }), 13, 240, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// The stored 20 h applies only after the refresh: 1200 × 1350 / 2716 = 596.47.
TEST_F(BatteryRuntimes, ATableStoredLaterTakesEffectAtTheNextReading)
{
    auto manager = this->manager();
    EXPECT_EQ(manager->ratedVideo(), 13);
    defaults()->setObject(storedTable("iPhone10,3", { { "video", "20" } }), webServiceSetting(RemoteRuntimeTableKey));
    manager->refreshBatteryData();
    EXPECT_EQ(manager->ratedVideo(), 20);
    EXPECT_EQ(remaining(manager, "video"), "596.47");
}

// Without a design capacity the health reads 100: the battery's time follows its charge, as a new one's.
TEST_F(BatteryRuntimes, ABatteryWithoutDesignCapacityLastsByItsCharge)
{
    changeRegistry("DesignCapacity", platform::Value());
    auto manager = this->manager();
    EXPECT_EQ(manager->health(), 100);
    // Only the charge counts here: 780 × 1350 / 2700 = 390, and 14400 × 0.5 = 7200.
    EXPECT_EQ(remaining(manager, "video"), "390.00");
    EXPECT_EQ(remaining(manager, "standby"), "7200.00");
    EXPECT_EQ(remaining(manager, "gsmTalkTime"), "0.00");
}

TEST_F(BatteryRuntimes, UnknownCapacitiesGiveNoRuntimeRatherThanNotANumber)
{
    // Only the current capacity is in the registry, so the maximum and design capacities are
    // unknown. Every runtime reads "0.00", yet the rated standby still comes from the table.
    writeRegistry({ { "CurrentCapacity", 50 } });
    auto manager = this->manager();
    for (const auto& use : BatteryDataManager::runtimeUseKeys())
        EXPECT_EQ(manager->remainingRuntimes()[use].stringValue(), "0.00") << use;
    EXPECT_EQ(manager->ratedStandby(), 240);
}

}
