// The chart page on the app's window: the series from the history file, the X-axis labels, the labels
// of the shown point, and paging while a finger is on the graph.

#include "App/Shell/ShellFixture.h"

#include "Screens/ChartViewController.h"

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/RunLoop.h>
#include <Darwin/NotifyCenter.h>
#include <Foundation/Format.h>
#include <HistoryFile.h>
#include <Shell/BatteryPageViewController.h>
#include <SimulatedDevice/DeviceSettings.h>
#include <UIKit/UIBarButtonItem.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UINavigationItem.h>
#include <UIKit/UIScrollView.h>

#include <set>

using platform::Dictionary;
using platform::Value;

namespace {

// Builds one history day from its mC, dC and cy strings, always with a count of "1".
Value record(const char* mC, const char* dC, const char* cy)
{
    return Value(Dictionary { { "mC", mC }, { "dC", dC }, { "cy", cy }, { "count", "1" } });
}

class ChartPage : public testing_support::ShellFixture {
protected:
    // Pending run-loop work runs before the shell is torn down, so work the page queued still
    // finds the fixture in place.
    void TearDown() override
    {
        runUntilIdle();
        ShellFixture::TearDown();
    }

    static void writeHistory(Dictionary days)
    {
        EXPECT_TRUE(platform::writePropertyListAtomically(kHistoryFilePath, Value(std::move(days))));
    }

    // `count` days up to 14 November 2023, one a day, each a little more worn.
    static void writeDays(int count)
    {
        Dictionary days;
        double last = 721612800; // 14.11.2023 00:00 UTC since the reference date
        for (int day = 0; day < count; ++day) {
            // Keys step back 86400 s per day from the newest day, oldest first. mC falls by 0.5
            // per day from 2700, and cy rises from 100. With count 10, the last day has mC 2695.50
            // and cy 109.
            days[historyDayKey(last - 86400.0 * (count - 1 - day))]
                = record(platform::stringWithFormat("%.2f", 2700 - day * 0.5).c_str(), "2716",
                    platform::stringWithFormat("%i", 100 + day).c_str());
        }
        writeHistory(std::move(days));
    }

    // The window is launched only on the first call. Later calls only move the container to the
    // chart page without animation, then return its top controller, or null if that controller is
    // not a ChartViewController.
    std::shared_ptr<ChartViewController> show()
    {
        // The app's writer has just merged, so the readings of the launch leave the file as written.
        defaults()->setDouble(clock().sinceReferenceDate(), LastHistoryUpdateKey);
        if (!m_launched) {
            launchWindow();
            m_launched = true;
        }
        container()->goToPage(BatteryPageChart, false);
        EXPECT_TRUE(runUntilIdle());
        return std::dynamic_pointer_cast<ChartViewController>(
            container()->viewControllerAtIndex(BatteryPageChart)->topViewController());
    }

    // Paging between battery pages is the container scroll view's scroll flag.
    bool pagingEnabled() { return container()->scrollView()->isScrollEnabled(); }

private:
    bool m_launched { false };
};

TEST_F(ChartPage, PlotsHealthCappedAt100AndLeavesRecordsOfZerosOut)
{
    // The first day (2376.5 / 2716) plots 87.5%. The second (1800 over 1751) is capped at 100. The
    // day of zeros is left out. The last day, with a dC of 0, also shows 100. The keys are given
    // out of order but come back sorted by date.
    writeHistory({
        { "12.11.2023", record("1800", "1751", "0") },
        { "13.11.2023", record("0", "0", "0") },
        { "14.11.2023", record("2000", "0", "312") },
        { "11.11.2023", record("2376.5", "2716", "7") },
    });
    auto page = show();
    ASSERT_EQ(page->graphData().size(), 1u);
    EXPECT_EQ(page->graphData()[0], (std::vector<std::string> { "87.50", "100.00", "100.00" }));
    EXPECT_EQ(page->dateKeys(), (std::vector<std::string> { "721353600", "721440000", "721612800" }));
    EXPECT_EQ(page->cycleCounts(), (std::vector<std::string> { "7", "0", "312" }));
    EXPECT_EQ(page->graphView()->values(), (std::vector<double> { 87.5, 100, 100 }));
    // The newest day in the labels, with its cycles.
    EXPECT_EQ(page->valueLabel()->text(), "100.00% (312 Cycle count)");
    EXPECT_EQ(page->dateLabel()->text(), "November 14, 2023");
    // A day without cycles shows only its value.
    page->showPointAtIndex(1);
    EXPECT_EQ(page->valueLabel()->text(), "100.00%");
}

// One parametrised case: a test-name suffix, the number of days written, the expected X-axis label
// indexes, and the expected date template.
struct AxisCase {
    const char* name;
    int days;
    std::vector<std::string> positions;
    const char* axisTemplate;
};

class ChartAxis : public ChartPage, public testing::WithParamInterface<AxisCase> { };

TEST_P(ChartAxis, PositionsAndDateTemplate)
{
    writeDays(GetParam().days);
    auto page = show();
    // The expected indexes step by (days − 1) / 4, rounded down, and end on the last index. With
    // 10 days that gives 0, 2, 4, 6 and then 9. A single day puts all five at 0.
    EXPECT_EQ(page->incrementPositionsForXAxisOnLineGraph(*page->graphView()), GetParam().positions);
    EXPECT_EQ(page->axisDateTemplate(), GetParam().axisTemplate);
    // However narrow the range, the Y axis names each value once.
    std::set<std::string> named;
    for (auto& label : page->graphView()->yAxisLabels())
        EXPECT_TRUE(label.empty() || named.insert(label).second) << label << " twice";
    EXPECT_FALSE(named.empty());
}

INSTANTIATE_TEST_SUITE_P(Spans, ChartAxis,
    testing::Values(AxisCase { "OneDay", 1, { "0", "0", "0", "0", "0" }, "MMMdd" },
        AxisCase { "TenDays", 10, { "0", "2", "4", "6", "9" }, "MMMdd" },
        AxisCase { "AMonthAndADay", 32, { "0", "7", "14", "21", "31" }, "yyMMMdd" },
        AxisCase { "AYear", 365, { "0", "91", "182", "273", "364" }, "yyQQQ" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChartPage, TheSpanLimitsAreExclusive)
{
    // 31104000 s is 360 days: exactly that span keeps "MMMyy", and one second more switches to
    // quarters. The lines below likewise keep the shorter template at exactly 180 days and 30
    // days.
    EXPECT_EQ(ChartViewController::axisDateTemplateForSpan(31104000), "MMMyy");
    EXPECT_EQ(ChartViewController::axisDateTemplateForSpan(31104001), "yyQQQ");
    EXPECT_EQ(ChartViewController::axisDateTemplateForSpan(15552000), "yyMMMdd");
    EXPECT_EQ(ChartViewController::axisDateTemplateForSpan(2592000), "MMMdd");
    // With no points there are no label positions.
    EXPECT_TRUE(ChartViewController::xAxisPositions(0).empty());
}

TEST_F(ChartPage, TouchingStopsPagingAndRefreshReturnsToTheNewestDay)
{
    writeDays(10);
    auto page = show();
    EXPECT_TRUE(pagingEnabled());
    // A touch at the left edge picks index 0, the oldest of the ten days, and stops paging while
    // the finger is down.
    ASSERT_TRUE(page->graphView()->touchAtFraction(0));
    EXPECT_FALSE(pagingEnabled());
    EXPECT_EQ(page->selectedIndex(), 0);
    EXPECT_EQ(page->dateLabel()->text(), "November 05, 2023");
    page->graphView()->releaseTouch();
    EXPECT_TRUE(pagingEnabled());
    // The labels stay on the touched day until the next refresh.
    EXPECT_EQ(page->selectedIndex(), 0);
    // The right bar button is the refresh, which moves the selection back to index 9, the newest
    // day.
    ASSERT_TRUE(page->navigationItem()->rightBarButtonItem()->tap());
    EXPECT_EQ(page->selectedIndex(), 9);
    EXPECT_EQ(page->dateLabel()->text(), "November 14, 2023");

    // Leaving with a finger down pages again, and coming back shows the newest day.
    page->graphView()->touchAtFraction(0.5);
    EXPECT_FALSE(pagingEnabled());
    // Moving to another page while touching must re-enable paging.
    container()->goToPage(BatteryPageHistory, false);
    runUntilIdle();
    EXPECT_TRUE(pagingEnabled());
    page = show();
    EXPECT_EQ(page->selectedIndex(), 9);
}

// A new screen size reads the history again and shows the newest day, as the refresh button does.
TEST_F(ChartPage, ANewScreenSizeRefreshesTheChart)
{
    writeDays(10);
    auto page = show();
    ASSERT_TRUE(page->graphView()->touchAtFraction(0));
    page->graphView()->releaseTouch();
    EXPECT_EQ(page->selectedIndex(), 0);
    // The file now has 11 days, so the refresh triggered by the new screen size must pick index
    // 10.
    writeDays(11);

    setDeviceSettings(Value(Dictionary { { "screenWidth", 414 }, { "screenHeight", 896 } }));
    ASSERT_EQ(notify_post(platform::DeviceSettings::changedNotification), NOTIFY_STATUS_OK);
    // The change arrives through a notification, so the main run loop is run until the page has
    // refreshed, for at most 5.0.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return page->selectedIndex() == 10; }, 5.0));
    EXPECT_EQ(page->graphView()->values().size(), 11u);
    EXPECT_EQ(page->dateLabel()->text(), "November 14, 2023");
    EXPECT_EQ(page->view()->window()->frame(), CGRectMake(0, 0, 414, 896));
}

TEST_F(ChartPage, WithoutHistoryTheGraphSaysSoAndHasNoAxisLabels)
{
    // No history is written in this test.
    auto page = show();
    EXPECT_TRUE(page->graphView()->values().empty());
    EXPECT_TRUE(page->graphView()->xAxisLabelIndices().empty());
    EXPECT_EQ(page->valueLabel()->text(), "");
    // The whole text, on as many lines as it takes.
    std::string screen = snapshot();
    // The message wraps onto a second line of the box instead of being cut, which is why no
    // ellipsis may appear.
    EXPECT_NE(screen.find("| No history yet: the chart starts with the first recorded |\n"
                          "|                           day.                           |\n"),
        std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("\u2026"), std::string::npos) << screen;
}

TEST_F(ChartPage, TheGraphTakesTheThemeAndNamesTheTouchedValue)
{
    writeDays(10);
    auto page = show();
    auto graph = page->graphView();
    // The page's theme colour: no red, 140 of 255 green and full blue, fully opaque.
    const UIColor theme { 0, 140.0 / 255, 1, 1 };
    EXPECT_EQ(graph->colorTop(), theme);
    EXPECT_EQ(graph->colorBottom(), theme);
    EXPECT_EQ(graph->backgroundColor(), theme);
    EXPECT_EQ(page->valueLabel()->textColor(), theme);
    EXPECT_EQ(graph->colorXaxisLabel(), UIColor::whiteColor());
    EXPECT_EQ(graph->colorYaxisLabel(), UIColor::whiteColor());
    EXPECT_EQ(
        graph->gradientBottom(), (LineGraphGradient { { UIColor(1, 1, 1, 1), UIColor(1, 1, 1, 0) }, { 0.0, 1.0 } }));
    EXPECT_EQ(graph->formatStringForValues(), "%.0f%%");
    EXPECT_EQ(graph->widthLine(), 2.0);
    EXPECT_EQ(graph->widthTouchInputLine(), 10.0);
    EXPECT_EQ(graph->colorTouchInputLine(), UIColor::whiteColor());
    EXPECT_EQ(graph->alphaTouchInputLine(), 0.5);
    EXPECT_EQ(graph->lineDashPatternForReferenceYAxisLines(), (std::vector<double> { 2, 2 }));
    EXPECT_EQ(graph->animationGraphStyle(), LineGraphAnimation::Expand);
    EXPECT_EQ(graph->animationGraphEntranceTime(), 1.0);

    // A finger on the newest day: the pop-up names the value after the localized "capacity".
    ASSERT_TRUE(graph->touchAtFraction(1));
    EXPECT_EQ(page->popUpPrefixForLineGraph(*graph), "Capacity: ");
    std::string screen = snapshot();
    EXPECT_NE(screen.find("Capacity: 99%"), std::string::npos) << screen;
    graph->releaseTouch();
}

TEST_F(ChartPage, TheLabelsOfTheShownDayLieBelowTheGraph)
{
    writeDays(10);
    auto page = show();
    // The value label sits at least 20 points below the graph. The 1e-9 absorbs floating-point
    // rounding in the frames.
    EXPECT_LE(page->graphView()->frame().maxY() + 20, page->valueLabel()->frame().origin.y + 1e-9);
    EXPECT_LT(page->valueLabel()->frame().maxY(), page->dateLabel()->frame().origin.y);
    std::string screen = snapshot();
    // The order of the texts in the snapshot shows the axis labels above the value, and the value
    // above the date.
    size_t axis = screen.find("Nov 05");
    size_t value = screen.find(page->valueLabel()->text());
    size_t date = screen.find("November 14, 2023");
    ASSERT_NE(axis, std::string::npos) << screen;
    EXPECT_LT(axis, value) << screen;
    EXPECT_LT(value, date) << screen;
}

TEST_F(ChartPage, SnapshotsOfAMonthAndAYear)
{
    writeDays(30);
    show();
    std::string month = snapshot();
    EXPECT_NE(month.find("Capacity"), std::string::npos) << month;
    EXPECT_NE(month.find("Oct 16"), std::string::npos) << month;
    EXPECT_NE(month.find("November 14, 2023"), std::string::npos) << month;

    writeDays(365);
    auto page = show();
    // The page is already on screen, so the refresh tap makes it read the rewritten 365-day file
    // before the snapshot.
    ASSERT_TRUE(page->navigationItem()->rightBarButtonItem()->tap());
    std::string year = snapshot();
    EXPECT_NE(year.find("November 14, 2023"), std::string::npos) << year;
    EXPECT_NE(year.find("Q4 22       Q1 23        Q2 23        Q3 23     Q4 23"), std::string::npos) << year;
    EXPECT_NE(year.find("◉"), std::string::npos) << year;
}

}
