/*
 * Checks the page that lists external batteries. Each test writes accessories to the
 * AccessoryStore and shows the page through PageFixture, then reads its rows, bars and snapshot
 * text. SetUp installs a private copy of the BatteryCenter binary and stores a lone "Internal"
 * entry; the page leaves that group out, so a test that connects nothing sees the single empty
 * row. The list is read only on an automatic reading, not when the page appears. It registers for
 * BatteryDataRefreshedNotification once, however often it is shown.
 */
#include "PageFixture.h"

#include "Screens/ExternalBatteriesViewController.h"

#include <BatteryCenter/AccessoryStore.h>

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using testing_support::PageFixture;
namespace Store = platform::AccessoryStore;

class ExternalBatteriesPageTest : public PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        auto framework = platform::hostPath("/System/Library/PrivateFrameworks/BatteryCenter.framework/BatteryCenter");
        std::filesystem::create_directories(framework.parent_path());
        // A copy of its own: loading it runs its registration in this test's fresh runtime.
        std::filesystem::copy_file(TAMSIO_BATTERY_CENTER, framework);
        // Every test starts from this store, so it is rewritten here before each test.
        connect({ { "iPhone", "Internal", 57, true, false } });
    }

    static void connect(const std::vector<Store::Accessory>& accessories) { ASSERT_TRUE(Store::write(accessories)); }

    std::shared_ptr<ExternalBatteriesViewController> showExternal()
    {
        return show<ExternalBatteriesViewController>(BatteryPageExternalBatteries);
    }

    // Cuts each row text at " = ", so a row "X = 80%" gives "X". The empty-state row has no " = "
    // and is kept whole.
    std::vector<std::string> names(const ExternalBatteriesViewController& page)
    {
        std::vector<std::string> texts;
        for (auto& text : rowTexts(page))
            texts.push_back(text.substr(0, text.find(" = ")));
        return texts;
    }
};

TEST_F(ExternalBatteriesPageTest, WithoutAccessoriesOneRowSaysSo)
{
    auto page = showExternal();
    // Even with no accessories the table has exactly one row, which holds the message.
    ASSERT_EQ(page->myTableView()->numberOfRowsInSection(0), 1);
    auto cell = std::dynamic_pointer_cast<Statistics2Cell>(cellAt(*page, 0));
    ASSERT_TRUE(cell) << "a row without a bar";
    EXPECT_EQ(cell->topLeftLabel()->text(), "No external batteries connected");
    EXPECT_EQ(cell->topRightLabel()->text(), "");
    EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyle::None);
}

TEST_F(ExternalBatteriesPageTest, EachAccessoryShowsItsNameChargeAndColouredBarInTheManagersOrder)
{
    connect({ { "iPhone", "Internal", 57, true, false }, { "Apple Watch", "Watch", 100, false, false },
        { "AirPods", "Headphones", 35, false, true }, { "Smart Case", "Battery Case", 92, false, false } });
    auto page = showExternal();
    EXPECT_EQ(
        rowTexts(*page), (std::vector<std::string> { "Apple Watch = 100%", "AirPods = 35%", "Smart Case = 92%" }));
    struct Bar {
        float progress;
        double hue;
    };
    // Expected bar length and hue per row. Hues are compared within 1e-3 degrees.
    const Bar bars[] = { { 1.0f, 120 }, { 0.35f, 22.5 }, { 0.92f, 108 } };
    for (long row = 0; row < 3; ++row) {
        auto cell = std::dynamic_pointer_cast<Statistics1Cell>(cellAt(*page, row));
        ASSERT_TRUE(cell) << "row " << row;
        EXPECT_FLOAT_EQ(cell->progressView()->progress(), bars[row].progress) << "row " << row;
        EXPECT_NEAR(hueDegrees(cell->progressView()->progressTintColors()[0]), bars[row].hue, 1e-3) << "row " << row;
        EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyle::None);
    }
    // Tapping a row opens no explanation alert, and the snapshot shows no "| > " selection mark.
    ASSERT_TRUE(page->myTableView()->tapRowAtIndexPath({ 0, 1 }));
    EXPECT_FALSE(shownAlert()) << "a tap explains nothing";
    std::string screen = snapshot();
    EXPECT_NE(screen.find("|   AirPods "), std::string::npos) << "and marks no row\n" << screen;
    EXPECT_EQ(screen.find("| > "), std::string::npos) << screen;
}

TEST_F(ExternalBatteriesPageTest, ALongNameGivesWayToTheCharge)
{
    connect({ { "Battery Case of the Phone in the Kitchen Drawer Upstairs", "Battery Case", 64, false, false } });
    auto page = showExternal();
    std::string screen = snapshot();
    // The name is cut with an ellipsis so that " 64% |" still fits on the row.
    EXPECT_NE(screen.find("|   Battery Case of the Phone in the Kitchen Drawer U\u2026 64% |"), std::string::npos)
        << screen;
}

TEST_F(ExternalBatteriesPageTest, TheListChangesAtTheNextAutomaticReadingNotOnAppearance)
{
    connect({ { "Apple Watch", "Watch", 80, false, false } });
    auto page = showExternal();
    EXPECT_EQ(names(*page), (std::vector<std::string> { "Apple Watch" }));

    connect({ { "Apple Watch", "Watch", 80, false, false }, { "AirPods", "Headphones", 35, false, false } });
    // Going to the chart page and back makes the page appear again, which must not re-read the
    // store.
    show<UIViewController>(BatteryPageChart);
    showExternal();
    EXPECT_EQ(names(*page), (std::vector<std::string> { "Apple Watch" })) << "appearing takes no reading";

    automaticReading();
    EXPECT_EQ(names(*page), (std::vector<std::string> { "Apple Watch", "AirPods" }));

    // While the page is hidden it still follows the readings: shown again, it has the last one's list.
    show<UIViewController>(BatteryPageChart);
    // The store is emptied while the page is hidden, and the reading still updates the page for
    // its next appearance.
    connect({});
    automaticReading();
    showExternal();
    EXPECT_EQ(names(*page), (std::vector<std::string> { "No external batteries connected" }));
}

TEST_F(ExternalBatteriesPageTest, RegistersOnceHoweverOftenItAppears)
{
    showExternal();
    // Counted after the first appearance, so three more appearances must add no observers.
    size_t observers = NSNotificationCenter::defaultCenter().observerCount(BatteryDataRefreshedNotification);
    for (int i = 0; i < 3; ++i) {
        show<UIViewController>(BatteryPageChart);
        showExternal();
    }
    EXPECT_EQ(NSNotificationCenter::defaultCenter().observerCount(BatteryDataRefreshedNotification), observers);
}

}
