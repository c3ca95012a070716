/*
 * Tests of the raw-data battery page in the app's window. Each test lays out a registry, usually
 * the quiet one with a few figures changed, shows the page through PageFixture::show and reads
 * back two things: the rows the page chose, from batteryStatsArray, and the cells the table gives
 * for them. The registry is written before the page is shown, because showing settles the page's
 * first refresh. A later change reaches the screen only through a reading (automaticReading, a
 * pull or refreshData) followed by settle. Parameterised suites cover which rows exist, value
 * colours, the current's sign, tap explanations and insets; the other tests cover refresh timing,
 * flashes, cell reuse and layout.
 */
#include "PageFixture.h"

#include "Screens/RawDataViewController.h"

#include <Base/Clock.h>
#include <FlatColors/FlatColors.h>
#include <Foundation/NSBundle.h>
#include <NavigationBarProgress/NavigationBarProgress.h>
#include <UIKit/UIRefreshControl.h>

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using platform::Value;
using testing_support::PageFixture;

// Adds helpers that find a row by its data type rather than by its index, since which rows exist,
// and so every index, depends on the registry.
class RawDataPageTest : public PageFixture {
protected:
    // Only the first call launches the window; later calls go back to the page and settle, and
    // return the controller that the navigation controller still holds.
    std::shared_ptr<RawDataViewController> showRawData() { return show<RawDataViewController>(BatteryPageRawData); }

    // A battery that reports nothing beyond its charge and capacities.
    static platform::Dictionary quietRegistry()
    {
        // Design and raw maximum of 2000 give a capacity of 100%, and raw current 1000 with
        // CurrentCapacity 50 gives the charge text "1000/2000 mAh (50%)". The zero figures and
        // false flags leave only the charge and capacity rows, as the allZeroAndInactive case
        // expects.
        return {
            { "DesignCapacity", 2000 },
            { "AppleRawMaxCapacity", 2000 },
            { "AppleRawCurrentCapacity", 1000 },
            { "CurrentCapacity", 50 },
            { "Voltage", 0 },
            { "CycleCount", 0 },
            { "Temperature", 0 },
            { "Amperage", 0 },
            { "InstantAmperage", 0 },
            { "IsCharging", false },
            { "FullyCharged", false },
        };
    }

    // Reads the page's own row model, not the table, so it lists the rows the page decided on even
    // where no cell has been made.
    static std::vector<std::string> dataTypes(const RawDataViewController& page)
    {
        std::vector<std::string> types;
        for (auto& row : page.batteryStatsArray())
            types.push_back(row.dataType);
        return types;
    }

    // The row showing a figure; the test fails where there is none.
    template <typename Cell> std::shared_ptr<Cell> cellFor(const RawDataViewController& page, const char* dataType)
    {
        // The row's index in batteryStatsArray is taken as its table row in section 0, which holds
        // while the two agree, as the rows suite checks through numberOfRowsInSection.
        auto& rows = page.batteryStatsArray();
        for (size_t row = 0; row < rows.size(); ++row) {
            if (rows[row].dataType == dataType)
                return std::dynamic_pointer_cast<Cell>(cellAt(page, long(row)));
        }
        // ADD_FAILURE does not stop the test, so callers receive a null cell. Most of them ASSERT
        // on it; a few dereference it directly because their registry guarantees the row.
        ADD_FAILURE() << "no row for " << dataType;
        return nullptr;
    }
};

// ----- Rows by the registry's figures -----------------------------------------------------------

struct RowsCase {
    const char* name;
    // Keys and values laid over quietRegistry, so each case names only what differs from the quiet
    // battery.
    platform::Dictionary changes;
    std::vector<std::string> rows;
};

// Combines the raw-data fixture with gtest's parameter interface, so each RowsCase runs as its own
// test on a fresh window.
class RawDataRowsTest : public RawDataPageTest, public testing::WithParamInterface<RowsCase> { };

TEST_P(RawDataRowsTest, ShowsTheRowsWhoseFigureIsPresent)
{
    auto registry = quietRegistry();
    // A key of the case replaces the quiet value or adds a new key; nothing is removed.
    for (auto& [key, value] : GetParam().changes)
        registry[key] = value;
    writeRegistry(registry);
    auto page = showRawData();
    ASSERT_TRUE(page);
    // Vector equality also compares order, so this checks the page's row order as well as which
    // rows it keeps.
    EXPECT_EQ(dataTypes(*page), GetParam().rows);
    // The table's row count must match the model. Without this check, cellFor's index mapping
    // could silently point at the wrong row.
    EXPECT_EQ(page->myTableView()->numberOfRowsInSection(0), long(GetParam().rows.size()));
}

// AppleRawMaxCapacity 0 drops the capacity row. Figures that are all non-zero, together with
// IsCharging, bring in all eight rows. The name generator turns each case's name into the test's
// name, so names must stay valid identifiers and unique.
INSTANTIATE_TEST_SUITE_P(Registries, RawDataRowsTest,
    testing::Values(RowsCase { "allZeroAndInactive", {}, { RawDataChargeRowID, RawDataCapacityRowID } },
        RowsCase { "noFullChargeCapacity", { { "AppleRawMaxCapacity", 0 } }, { RawDataChargeRowID } },
        RowsCase { "everyFigureAndCharging",
            { { "Voltage", 4100 }, { "CycleCount", 3 }, { "Temperature", 3010 }, { "InstantAmperage", 900 },
                { "Amperage", 850 }, { "IsCharging", true } },
            { RawDataChargeRowID, RawDataCapacityRowID, RawDataVoltageRowID, RawDataCycleCountRowID,
                RawDataTemperatureRowID, RawDataCurrentRowID, RawDataChargingStateRowID, RawDataChargerCurrentRowID } },
        // Below one volt and below one cycle count as absent; a negative temperature does not.
        RowsCase { "fractionsAndColdStay", { { "Voltage", -5 }, { "CycleCount", -1 }, { "Temperature", -150 } },
            { RawDataChargeRowID, RawDataCapacityRowID, RawDataTemperatureRowID } }),
    [](const testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.name); });

// One registry that shows all eight rows, checked as "TITLE = value" through the fixture's
// rowTexts.
TEST_F(RawDataPageTest, EveryRowShowsItsTitleUpperCasedAndItsValue)
{
    auto registry = quietRegistry();
    registry["Voltage"] = 4100;
    registry["CycleCount"] = 3;
    registry["Temperature"] = 3010;
    registry["InstantAmperage"] = 900;
    registry["Amperage"] = 850;
    registry["IsCharging"] = true;
    writeRegistry(registry);
    auto page = showRawData();
    // Voltage 4100 shows as 4.10 V and temperature 3010 as 30.1 °C. InstantAmperage 900 becomes
    // the charging current, Amperage 850 the charger current, and IsCharging true gives
    // "Charging".
    EXPECT_EQ(rowTexts(*page),
        (std::vector<std::string> { "CHARGE = 1000/2000 mAh (50%)", "CAPACITY = 2000/2000 mAh (100%)",
            "VOLTAGE = 4.10 V", "CYCLE COUNT = 3", "TEMPERATURE = 30.1 \u00b0C", "CHARGING CURRENT = 900 mA",
            "CHARGER = Charging", "CHARGER CURRENT = 850 mA" }));
}

// ----- The bars --------------------------------------------------------------------------------------

TEST_F(RawDataPageTest, TheChargeBarFillsToTheChargeAndTurnsRedFromTheBottomFifth)
{
    auto registry = quietRegistry();
    // At 57% the charge text reads 1140 mAh, which is 57% of the 2000 mAh maximum; the quiet
    // registry's raw current of 1000 does not appear in it.
    registry["CurrentCapacity"] = 57;
    writeRegistry(registry);
    auto page = showRawData();
    auto cell = cellFor<Statistics1Cell>(*page, RawDataChargeRowID);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->topRightLabel()->text(), "1140/2000 mAh (57%)");
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 0.57f);
    // The hue fits a linear rise from 0 at 20% to 120 at 100%: (57 − 20) / 80 × 120 = 55.5
    // degrees.
    EXPECT_NEAR(hueDegrees(cell->progressView()->progressTintColors()[0]), 55.5, 1e-3);
}

TEST_F(RawDataPageTest, AnUnknownChargeShowsNoChargeAndAnEmptyBar)
{
    // Without the level the system reports -1, as the status bar's "--%" shows.
    auto registry = quietRegistry();
    // With the key gone, the manager's level is negative, as the ASSERT below checks before
    // anything depends on it.
    registry.erase("CurrentCapacity");
    writeRegistry(registry);
    auto page = showRawData();
    ASSERT_LT(manager()->batteryLevel(), 0);
    auto cell = cellFor<Statistics1Cell>(*page, RawDataChargeRowID);
    ASSERT_TRUE(cell);
    // An en dash stands for the unknown charge, and no percentage follows the capacity.
    EXPECT_EQ(cell->topRightLabel()->text(), "\u2013/2000 mAh");
    EXPECT_EQ(cell->progressView()->progress(), 0.0f);
    // A level of -1 times 100 must not reach any text on the screen, not just this cell.
    EXPECT_EQ(snapshot().find("-100%"), std::string::npos) << snapshot();

    // Once the level is known again the row shows the charge.
    changeRegistry("CurrentCapacity", 50);
    automaticReading();
    // The cell taken before the reading is checked again, so the reading updates the same cell
    // object in place.
    EXPECT_EQ(cell->topRightLabel()->text(), "1000/2000 mAh (50%)");
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 0.5f);
}

TEST_F(RawDataPageTest, ACapacityAboveTheDesignShowsAHundredPercentAndAFullGreenBar)
{
    auto registry = quietRegistry();
    // The maximum is above the design capacity: the text keeps both real figures, but the
    // percentage and the bar stop at full.
    registry["AppleRawMaxCapacity"] = 2500;
    writeRegistry(registry);
    auto page = showRawData();
    auto cell = cellFor<Statistics1Cell>(*page, RawDataCapacityRowID);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->topRightLabel()->text(), "2500/2000 mAh (100%)");
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 1.0f);
    // A full bar is pure green at a hue of 120 degrees, the top of the same scale that gave 55.5
    // at 57%.
    EXPECT_NEAR(hueDegrees(cell->progressView()->progressTintColors()[0]), 120, 1e-9);
}

TEST_F(RawDataPageTest, ADesignCapacityOfZeroCountsAsFullHealth)
{
    auto registry = quietRegistry();
    registry["DesignCapacity"] = 0;
    // A design capacity of zero would otherwise be a divisor; the page shows 100% instead.
    writeRegistry(registry);
    auto page = showRawData();
    auto cell = cellFor<Statistics1Cell>(*page, RawDataCapacityRowID);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->topRightLabel()->text(), "2000/0 mAh (100%)");
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 1.0f);
}

TEST_F(RawDataPageTest, TheStripesMoveUnlessAnimateSettingsSaysOtherwise)
{
    auto page = showRawData();
    // The page reports the setting as true before anything is stored under AnimateSettingsKey, and
    // the stripes move.
    EXPECT_TRUE(page->animateSettings());
    EXPECT_TRUE(cellFor<Statistics1Cell>(*page, RawDataChargeRowID)->progressView()->stripesAnimated());

    // Read again at every configuration, also of an unchanged cell.
    NSUserDefaults::standardUserDefaults()->setBool(true, AnimateSettingsKey);
    page->refreshData();
    settle();
    EXPECT_FALSE(cellFor<Statistics1Cell>(*page, RawDataChargeRowID)->progressView()->stripesAnimated());
    EXPECT_FALSE(cellFor<Statistics1Cell>(*page, RawDataCapacityRowID)->progressView()->stripesAnimated());
}

// ----- Value colours ---------------------------------------------------------------------------------

struct TemperatureCase {
    const char* name;
    // Hundredths of a degree Celsius, as 3010 showed as 30.1 °C.
    int registryValue;
    platform::FlatColorName colour;
};

class RawDataTemperatureTest : public RawDataPageTest, public testing::WithParamInterface<TemperatureCase> { };

TEST_P(RawDataTemperatureTest, OrangeFromThirtyFiveDegreesElseGreen)
{
    auto registry = quietRegistry();
    registry["Temperature"] = GetParam().registryValue;
    writeRegistry(registry);
    // The colour follows the degrees Celsius, whatever unit the text is in.
    NSUserDefaults::standardUserDefaults()->setInteger(1, "temperatureUnit");
    auto page = showRawData();
    auto cell = cellFor<Statistics2Cell>(*page, RawDataTemperatureRowID);
    ASSERT_TRUE(cell);
    // flatColor with no shade argument is compared; the cases give only the colour name.
    EXPECT_EQ(cell->topRightLabel()->textColor(), platform::flatColor(GetParam().colour));
}

// 3500 against 3490 puts the orange threshold at exactly 35.00 °C, inclusive. The values 50 and
// -1000 check that the cold end, including below zero, stays green.
INSTANTIATE_TEST_SUITE_P(Degrees, RawDataTemperatureTest,
    testing::Values(TemperatureCase { "at35", 3500, platform::FlatColorName::Orange },
        TemperatureCase { "at34point9", 3490, platform::FlatColorName::Green },
        TemperatureCase { "at0point5", 50, platform::FlatColorName::Green },
        // The orange rule covers the hot end and the green rule the cold end: there is no red.
        TemperatureCase { "at40", 4000, platform::FlatColorName::Orange },
        TemperatureCase { "atMinus10", -1000, platform::FlatColorName::Green }),
    [](const testing::TestParamInfo<TemperatureCase>& info) { return std::string(info.param.name); });

struct CurrentCase {
    const char* name;
    int current;
    const char* title;
    const char* value;
    platform::FlatColorName colour;
};

class RawDataCurrentTest : public RawDataPageTest, public testing::WithParamInterface<CurrentCase> { };

// Only InstantAmperage is set, so the rows are charge, capacity and current; a cell's text and
// colour follow the sign of the current.
TEST_P(RawDataCurrentTest, TitleAndColourFollowTheSignButTheExplanationIsAlwaysTheChargingCurrent)
{
    auto registry = quietRegistry();
    registry["InstantAmperage"] = GetParam().current;
    writeRegistry(registry);
    auto page = showRawData();
    auto cell = cellFor<Statistics2Cell>(*page, RawDataCurrentRowID);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->topLeftLabel()->text(), GetParam().title);
    EXPECT_EQ(cell->topRightLabel()->text(), GetParam().value);
    EXPECT_EQ(cell->topRightLabel()->textColor(), platform::flatColor(GetParam().colour));

    // Row 2 is the current row here, since voltage, cycle count and temperature are zero in the
    // quiet registry and so absent.
    ASSERT_TRUE(page->myTableView()->tapRowAtIndexPath({ 0, 2 }));
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Charging current");
    EXPECT_EQ(alert->message(), localized("msgChargingCurrent"));
}

// -350 mA gives the discharge title in red, and +350 mA the charging title in green; the alert
// title stays the same for both.
INSTANTIATE_TEST_SUITE_P(Signs, RawDataCurrentTest,
    testing::Values(CurrentCase { "discharging", -350, "DISCHARGE CURRENT", "-350 mA", platform::FlatColorName::Red },
        CurrentCase { "charging", 350, "CHARGING CURRENT", "350 mA", platform::FlatColorName::Green }),
    [](const testing::TestParamInfo<CurrentCase>& info) { return std::string(info.param.name); });

// ----- Explanations ----------------------------------------------------------------------------------

struct ExplanationCase {
    const char* name;
    const char* dataType;
    const char* title;
    // Key into the app's Localizable strings; the test checks that it resolves to a real message.
    const char* messageKey;
};

class RawDataExplanationTest : public RawDataPageTest, public testing::WithParamInterface<ExplanationCase> { };

// This registry brings in all eight rows: each case finds its row, and all eight cases pass that
// check. It uses a negative current and FullyCharged instead of IsCharging, which differ from the
// rows suite's inputs.
TEST_P(RawDataExplanationTest, ATapExplainsTheFigureUnderItsOwnTitle)
{
    auto registry = quietRegistry();
    registry["Voltage"] = 4100;
    registry["CycleCount"] = 3;
    registry["Temperature"] = 3010;
    registry["InstantAmperage"] = -900;
    registry["Amperage"] = 850;
    registry["FullyCharged"] = true;
    writeRegistry(registry);
    auto page = showRawData();
    auto types = dataTypes(*page);
    auto row = std::find(types.begin(), types.end(), GetParam().dataType);
    ASSERT_NE(row, types.end());
    // The count before the tap; the tap must raise it by exactly one.
    long socialEvents = SocialMediaHelper::sharedInstance()->socialEvents();

    ASSERT_TRUE(page->myTableView()->tapRowAtIndexPath({ 0, long(row - types.begin()) }));
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), GetParam().title);
    std::string message = localized(GetParam().messageKey);
    // localizedStringForKey returns the key itself when the table lacks it, so equality here would
    // mean a missing explanation.
    EXPECT_NE(message, GetParam().messageKey) << "the app's strings explain every figure";
    EXPECT_EQ(alert->message(), message);
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "Back");
    EXPECT_EQ(alert->actions()[0]->style(), UIAlertActionStyle::Default);
    // The tap handler must deselect the row, so no selection remains while the alert is up.
    EXPECT_FALSE(page->myTableView()->indexPathForSelectedRow()) << "the row is deselected";

    // The recorder is not cleared here, so only the last event, the one the tap sent, is checked.
    auto events = AnalyticsKit::recordedEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "view_item");
    EXPECT_EQ(events.back().parameters.at("item_name"), "Raw Data Cell Tap");
    EXPECT_EQ(SocialMediaHelper::sharedInstance()->socialEvents(), socialEvents + 1);

    // Choosing Back must dismiss the alert, leaving nothing presented over the root.
    ASSERT_TRUE(alert->chooseActionAtIndex(0));
    EXPECT_FALSE(shownAlert());
}

INSTANTIATE_TEST_SUITE_P(Rows, RawDataExplanationTest,
    testing::Values(ExplanationCase { "charge", RawDataChargeRowID, "Charge", "msgBatteryCharge" },
        ExplanationCase { "capacity", RawDataCapacityRowID, "Capacity", "msgCapacity" },
        ExplanationCase { "voltage", RawDataVoltageRowID, "Voltage", "msgVoltage" },
        ExplanationCase { "cycleCount", RawDataCycleCountRowID, "Cycle count", "msgCycleCount" },
        ExplanationCase { "temperature", RawDataTemperatureRowID, "Temperature", "msgBatteryTemp" },
        ExplanationCase { "current", RawDataCurrentRowID, "Charging current", "msgChargingCurrent" },
        ExplanationCase { "chargingState", RawDataChargingStateRowID, "Charger", "msgChargingState" },
        ExplanationCase { "chargerCurrent", RawDataChargerCurrentRowID, "Charger current", "msgChargerCurrent" }),
    [](const testing::TestParamInfo<ExplanationCase>& info) { return std::string(info.param.name); });

// Every key the page asks for, its rows' and its own, is in the app's English and German tables: a
// key missing from one shows as the key itself in that language.
TEST(RawDataPageKeys, AreInBothStringsTables)
{
    // Keys the page uses for itself, besides those its rows declare.
    std::vector<std::string> keys { "RawData", "RawDataDescription", "PullToRefresh", "Back" };
    for (auto& row : RawDataViewController::rows()) {
        // dischargingTitleKey is null for most rows, and null keys are skipped.
        for (const char* key : { row.titleKey, row.messageKey, row.dischargingTitleKey }) {
            if (key)
                keys.push_back(key);
        }
    }
    // Four page keys, a title and a message for each of the eight rows, and one discharging title:
    // 4 + 16 + 1 = 21.
    EXPECT_EQ(keys.size(), 4u + 2 * 8 + 1) << "two keys for each of the eight rows, one more for the current";
    for (const char* language : { "en", "de" }) {
        // Reads the strings file from the resources directory directly, not through NSBundle, so
        // each language is checked whatever the simulated locale is.
        std::ifstream file(
            std::string(TAMSIO_RESOURCES_DIR "/App/Tamsio_Ruzuz.app/") + language + ".lproj/Localizable.strings");
        std::stringstream bytes;
        bytes << file.rdbuf();
        auto table = platform::parseStringsTable(bytes.str());
        // A file that is missing or unreadable ends the whole test here, so German goes unchecked
        // if English fails.
        ASSERT_FALSE(table.empty()) << language;
        for (auto& key : keys)
            EXPECT_TRUE(table.count(key)) << key << " is missing from the " << language << " table";
    }
}

// ----- Refreshes -------------------------------------------------------------------------------------

TEST_F(RawDataPageTest, RegistersOnceHoweverOftenItAppearsAndRefreshesOnlyWhileShown)
{
    auto page = showRawData();
    // Counted after the first appearance; the three round trips below must not add observers.
    size_t observers = NSNotificationCenter::defaultCenter().observerCount(BatteryDataRefreshedNotification);
    for (int i = 0; i < 3; ++i) {
        // Going to the runtime page and back three times runs the appearance code again each time.
        show<UIViewController>(BatteryPageRuntime);
        showRawData();
    }
    EXPECT_EQ(NSNotificationCenter::defaultCenter().observerCount(BatteryDataRefreshedNotification), observers);

    // `page` is still the controller from the first show; the later calls' results are discarded.
    changeRegistry("Voltage", 3900);
    automaticReading();
    EXPECT_EQ(cellFor<Statistics2Cell>(*page, RawDataVoltageRowID)->topRightLabel()->text(), "3.90 V");

    // Hidden, the page takes no reading of its own; it catches up when it appears.
    show<UIViewController>(BatteryPageRuntime);
    changeRegistry("Voltage", 3950);
    automaticReading();
    EXPECT_EQ(cellFor<Statistics2Cell>(*page, RawDataVoltageRowID)->topRightLabel()->text(), "3.90 V");
    showRawData();
    // Appearing again must catch up to the reading taken while the page was hidden.
    EXPECT_EQ(cellFor<Statistics2Cell>(*page, RawDataVoltageRowID)->topRightLabel()->text(), "3.95 V");
}

TEST_F(RawDataPageTest, APullFillsTheBarProgressInSixtyStepsAndRefreshesHalfASecondLater)
{
    auto page = showRawData();
    // Gets the navigation bar's progress view of the raw-data page's navigation controller.
    auto progress = NavigationBarProgress::of(*navigationController(BatteryPageRawData));
    EXPECT_FALSE(progress->isIndeterminate());
    changeRegistry("Voltage", 3900);

    // Nothing sets a registry before this, so the fixture's default battery applies, whose voltage
    // shows as 3.87 V until the refresh.
    ASSERT_TRUE(page->refreshControl()->pull());
    // The spinning control holds the rows down meanwhile.
    page->myTableView()->setContentInset(UIEdgeInsetsMake(60, 0, 13, 0));
    EXPECT_TRUE(progress->isShown());
    EXPECT_EQ(progress->progress(), 0.0f);
    // The expected value divides by 60, which must equal kPullProgressSteps for the loop and the
    // check to agree.
    for (int step = 1; step <= BatteryTablePageViewController::kPullProgressSteps; ++step) {
        settle();
        EXPECT_FLOAT_EQ(progress->progress(), float(step) / 60) << "step " << step;
        EXPECT_TRUE(page->refreshControl()->isRefreshing()) << "step " << step;
        // The new voltage must not appear during any step: the refresh comes only after the bar is
        // full.
        EXPECT_EQ(cellFor<Statistics2Cell>(*page, RawDataVoltageRowID)->topRightLabel()->text(), "3.87 V");
        // 59 gaps of 1/120 s between the 60 steps, plus the final 1/120 s below, make 60/120 = 0.5
        // s.
        if (step < BatteryTablePageViewController::kPullProgressSteps)
            runFor(1.0 / 120);
    }
    // The last step's sleep ends with the refresh's time (a microsecond more absorbs the sum of the
    // steps' rounding): the bar finishes and the refresh comes.
    runFor(1.0 / 120 + 1e-6);
    EXPECT_FALSE(progress->isShown());
    EXPECT_FALSE(page->refreshControl()->isRefreshing());
    EXPECT_EQ(cellFor<Statistics2Cell>(*page, RawDataVoltageRowID)->topRightLabel()->text(), "3.90 V");
    // Only the top inset returns to zero; the bottom 13 points for the advertising strip stay.
    EXPECT_EQ(page->myTableView()->contentInset(), UIEdgeInsetsMake(0, 0, 13, 0)) << "the rows back at the top";
}

TEST_F(RawDataPageTest, OnlyAReusedCellWhoseValueChangedFlashes)
{
    // The recorder is cleared first, so the counts below include only this test's animations.
    platform::AnimationRecorder::shared().clear();
    auto page = showRawData();
    EXPECT_EQ(flashes(), 0u) << "fresh cells never flash";
    auto voltage = cellFor<Statistics2Cell>(*page, RawDataVoltageRowID);
    auto cycles = cellFor<Statistics2Cell>(*page, RawDataCycleCountRowID);
    auto charge = cellFor<Statistics1Cell>(*page, RawDataChargeRowID);
    // Marks that show whether the refresh touched a cell.
    cycles->topRightLabel()->setTextColor(UIColor::blueColor());
    charge->progressView()->setTrackTintColor(UIColor::blueColor());

    changeRegistry("Voltage", 3900);
    automaticReading();
    // The voltage row must get back the same cell object, or the flash would not be of a reused
    // cell.
    EXPECT_EQ(cellFor<Statistics2Cell>(*page, RawDataVoltageRowID), voltage) << "each row gets its own cell back";
    // Tag 1 marks a cell that flashed; the flash ends at full alpha on white.
    EXPECT_EQ(voltage->tag(), 1);
    EXPECT_EQ(flashes(), 1u);
    EXPECT_DOUBLE_EQ(voltage->alpha(), 1.0);
    EXPECT_EQ(voltage->backgroundColor(), UIColor::whiteColor());
    EXPECT_EQ(cycles->tag(), 0);
    // The cycle count did not change, so its cell keeps the blue mark and tag 0.
    EXPECT_EQ(cycles->topRightLabel()->textColor(), UIColor::blueColor());
    EXPECT_EQ(charge->tag(), 0);
    EXPECT_EQ(charge->progressView()->trackTintColor(), UIColor::blueColor());

    changeRegistry("CurrentCapacity", 51);
    automaticReading();
    EXPECT_EQ(cellFor<Statistics1Cell>(*page, RawDataChargeRowID)->tag(), 1);
    // Cumulative: the recorder was not cleared after the first flash, so one more flash makes two.
    EXPECT_EQ(flashes(), 2u);
}

TEST_F(RawDataPageTest, ACellThatMovesToAnotherRowTakesThatRowsTitleAndColour)
{
    // The rows are charge, capacity, voltage, temperature, current and charger current, with the
    // two currents showing the same text.
    auto registry = quietRegistry();
    registry["Voltage"] = 4100;
    registry["Temperature"] = 3600;
    registry["InstantAmperage"] = -345;
    registry["Amperage"] = -345;
    writeRegistry(registry);
    auto page = showRawData();
    auto current = cellFor<Statistics2Cell>(*page, RawDataCurrentRowID);

    // Without the temperature every cell below it moves up a row: the current's cell comes to the
    // charger current, whose text is the same, and must not keep the current's title and red.
    changeRegistry("Temperature", 0);
    automaticReading();
    EXPECT_EQ(rowTexts(*page),
        (std::vector<std::string> { "CHARGE = 1000/2000 mAh (50%)", "CAPACITY = 2000/2000 mAh (100%)",
            "VOLTAGE = 4.10 V", "DISCHARGE CURRENT = -345 mA", "CHARGER CURRENT = -345 mA" }));
    auto chargerCurrent = cellFor<Statistics2Cell>(*page, RawDataChargerCurrentRowID);
    // The cell that showed the current now serves the charger current, which is the reuse this
    // test needs.
    ASSERT_EQ(chargerCurrent, current);
    // The charger current's value is grey, while the current, now in its new cell, keeps its red.
    EXPECT_EQ(chargerCurrent->topRightLabel()->textColor(), platform::flatColor(platform::FlatColorName::Grey));
    EXPECT_EQ(cellFor<Statistics2Cell>(*page, RawDataCurrentRowID)->topRightLabel()->textColor(),
        platform::flatColor(platform::FlatColorName::Red));
}

TEST_F(RawDataPageTest, TheFirstLayoutShowsTheRowsBeforeTheAppearancesRefreshComes)
{
    // Calls launchWindow and goToPage directly, without show, so nothing settles and the main
    // queue still holds the refresh.
    launchWindow();
    container()->goToPage(BatteryPageRawData, false);
    // The refresh of the appearance still waits in the main queue: the first layout pass loaded the rows.
    auto page = std::dynamic_pointer_cast<RawDataViewController>(
        navigationController(BatteryPageRawData)->topViewController());
    ASSERT_TRUE(page);
    // All rows are already on screen, loaded by the first layout alone.
    EXPECT_EQ(page->myTableView()->visibleCells().size(), page->batteryStatsArray().size());
    EXPECT_NE(snapshot().find("CHARGE"), std::string::npos) << snapshot();
}

// ----- Layout ----------------------------------------------------------------------------------------

struct RawDataInsetCase {
    const char* name;
    const char* systemVersion;
    // Height given to the ad banner's constraint; `bottom` is the inset the table must then have.
    double banner;
    double bottom;
};

class RawDataInsetTest : public RawDataPageTest, public testing::WithParamInterface<RawDataInsetCase> { };

TEST_P(RawDataInsetTest, TheLastRowStaysAboveTheAdvertisingStrip)
{
    setDeviceSettings(Value(platform::Dictionary { { "systemVersion", GetParam().systemVersion } }));
    auto page = showRawData();
    // The banner height is changed after the page appears, and a forced layout must recompute the
    // inset.
    AdManager::sharedInstance()->bannerHeightConstraint()->setConstant(GetParam().banner);
    page->view()->setNeedsLayout();
    page->view()->layoutIfNeeded();
    // With a 50-point banner, 13.3 and 11.0 give 13 and 10.3 gives 31; with no banner the inset is
    // 0.
    EXPECT_EQ(page->myTableView()->contentInset(), UIEdgeInsetsMake(0, 0, GetParam().bottom, 0));
}

INSTANTIATE_TEST_SUITE_P(Banners, RawDataInsetTest,
    testing::Values(RawDataInsetCase { "iOS13", "13.3", 50, 13 }, RawDataInsetCase { "iOS11", "11.0", 50, 13 },
        RawDataInsetCase { "iOS10", "10.3", 50, 31 }, RawDataInsetCase { "noBanner", "13.3", 0, 0 }),
    [](const testing::TestParamInfo<RawDataInsetCase>& info) { return std::string(info.param.name); });

TEST_F(RawDataPageTest, TheHeaderFitsItsTextWithinTheReadableMargins)
{
    auto page = showRawData();
    auto header = page->headerView();
    ASSERT_TRUE(header);
    EXPECT_EQ(page->myTableView()->tableHeaderView(), header);
    EXPECT_EQ(page->headerLabel()->text(), platform::uppercaseString(localized("RawDataDescription")));
    // The readable content guide's left edge is the margin that all three header constraints
    // derive from.
    double margin = page->view()->readableContentGuide().layoutFrame().origin.x;
    EXPECT_GT(margin, 0);
    EXPECT_EQ(page->leftHeaderConstraint()->constant(), margin);
    EXPECT_EQ(page->rightHeaderConstraint()->constant(), -margin);
    // The label's width is the table width minus a margin on each side.
    EXPECT_EQ(page->headerLabelWidthConstant()->constant(), page->myTableView()->bounds().width() - 2 * margin);
    // Ten points above and below the text's lines.
    double lines = page->headerLabel()->intrinsicContentSize().height;
    // The height check below is meaningful only if the description wraps.
    EXPECT_GT(lines, page->headerLabel()->font().pointSize()) << "the description takes more than one line";
    EXPECT_DOUBLE_EQ(header->frame().height(), lines + 20);

    // A larger text size makes a new, higher header.
    platform::setPreferredContentSizeCategory(UIContentSizeCategoryExtraExtraExtraLarge);
    page->view()->setNeedsLayout();
    page->view()->layoutIfNeeded();
    EXPECT_NE(page->headerView(), header);
    EXPECT_GT(page->headerView()->frame().height(), header->frame().height());
    // Puts the text size back to Large before the test ends.
    platform::setPreferredContentSizeCategory(UIContentSizeCategoryLarge);
}

TEST_F(RawDataPageTest, RowsSizeThemselvesSoThatTheWholeTableFitsOnAPhone)
{
    auto registry = quietRegistry();
    registry["Voltage"] = 4100;
    registry["CycleCount"] = 3;
    registry["Temperature"] = 3010;
    registry["InstantAmperage"] = 900;
    registry["Amperage"] = 850;
    registry["IsCharging"] = true;
    writeRegistry(registry);
    auto page = showRawData();
    // All eight rows fit on the simulated phone at once.
    EXPECT_EQ(page->myTableView()->visibleCells().size(), 8u);
    auto bar = cellFor<Statistics1Cell>(*page, RawDataChargeRowID);
    auto value = cellFor<Statistics2Cell>(*page, RawDataVoltageRowID);
    EXPECT_GT(bar->frame().height(), value->frame().height()) << "the bar takes its 16 points and spacing";
    // Under 150 points, showing that the cell sized itself from its content rather than taking the
    // table's estimated height.
    EXPECT_LT(bar->frame().height(), 150) << "not the estimate";
}

}
