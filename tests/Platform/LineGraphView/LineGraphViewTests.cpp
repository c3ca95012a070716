/*
 * Tests a line-graph view against a Series object that serves as both its data source and its
 * delegate. SetUp wires the two together and sets a 300-wide frame and a "%.0f%%" value format.
 * Each test fills series->values and calls reloadGraph, which pulls the points and labels. It then
 * checks the view's derived state, its touch reports or its text plot. The view's touch calls
 * reach the delegate, and the delegate's touches and releases vectors keep the reported indices in
 * call order. Values are always set before reloadGraph, because every check reads what that reload
 * pulled.
 */
#include "Support/DeviceFixture.h"

#include <LineGraphView/LineGraphView.h>
#include <UIKit/AnimationRecorder.h>

namespace {

// Indexes values directly with no check, so it depends on the view asking only for indices below
// the count it reported.
class Series : public LineGraphDataSource, public LineGraphDelegate {
public:
    long numberOfPointsInLineGraph(LineGraphView&) override { return long(values.size()); }
    double valueForPointAtIndex(LineGraphView&, long index) override { return values[size_t(index)]; }
    std::string noDataLabelTextForLineGraph(LineGraphView&) override { return "Nothing yet"; }
    std::string labelOnXAxisForIndex(LineGraphView&, long index) override { return "d" + std::to_string(index); }
    long numberOfYAxisLabelsOnLineGraph(LineGraphView&) override { return 5; }
    std::vector<std::string> incrementPositionsForXAxisOnLineGraph(LineGraphView&) override { return positions; }
    std::string popUpPrefixForLineGraph(LineGraphView&) override { return "Capacity: "; }
    // Each call is appended, so a test can compare the whole sequence of touches and releases
    // afterwards.
    void didTouchGraphWithClosestIndex(LineGraphView&, long index) override { touches.push_back(index); }
    void didReleaseTouchFromGraphWithClosestIndex(LineGraphView&, long index) override { releases.push_back(index); }

    std::vector<double> values;
    std::vector<std::string> positions;
    std::vector<long> touches;
    std::vector<long> releases;
};

class LineGraph : public testing_support::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        graph->setDataSource(series);
        graph->setDelegate(series);
        graph->setEnableTouchReport(true);
        graph->setEnablePopUpReport(true);
        graph->setEnableYAxisLabel(true);
        graph->setEnableReferenceAxisFrame(true);
        graph->setFormatStringForValues("%.0f%%");
        // touchAtX maps over this 300-point width. For example, 80 of 300 is about 0.27 of the way
        // across, and five points sit at 0, 0.25, 0.5, 0.75 and 1, so the closest is index 1.
        graph->setFrame(CGRectMake(0, 0, 300, 200));
    }

    std::shared_ptr<Series> series = std::make_shared<Series>();
    std::shared_ptr<LineGraphView> graph = std::make_shared<LineGraphView>();
};

TEST_F(LineGraph, ReloadAsksForEverythingAndKeepsOnlyPositionsThatArePoints)
{
    series->values = { 90, 95, 100 };
    // With three points, "7" and "-1" are out of range and "x" is not a number. Only 0, 2 and 1
    // remain, in the order given.
    series->positions = { "0", "2", "7", "-1", "x", "1" };
    platform::AnimationRecorder::shared().clear();
    graph->setAnimationGraphStyle(LineGraphAnimation::Expand);
    graph->setAnimationGraphEntranceTime(1.0);
    graph->reloadGraph();
    EXPECT_EQ(graph->values(), (std::vector<double> { 90, 95, 100 }));
    EXPECT_EQ(graph->xAxisLabels(), (std::vector<std::string> { "d0", "d1", "d2" }));
    EXPECT_EQ(graph->xAxisLabelIndices(), (std::vector<long> { 0, 2, 1 }));
    // The five labels run evenly from the maximum 100 to the minimum 90: 100, 97.5, 95, 92.5, 90.
    // printf's rounding of the exact halves gives 98% and 92%.
    EXPECT_EQ(graph->yAxisLabels(), (std::vector<std::string> { "100%", "98%", "95%", "92%", "90%" }));
    // The Expand style with an entrance time records exactly one animation, and its duration is
    // that time.
    ASSERT_EQ(platform::AnimationRecorder::shared().records().size(), 1u);
    EXPECT_EQ(platform::AnimationRecorder::shared().records()[0].duration, 1.0);
}

TEST_F(LineGraph, ATouchReportsTheClosestPointAndTheReleaseTheLastOne)
{
    series->values = { 80, 85, 90, 95, 100 };
    graph->reloadGraph();
    // A fresh reload puts the mark on the last point.
    EXPECT_EQ(graph->markedIndex(), 4);
    EXPECT_EQ(graph->touchAtX(80), 1); // 80 of 300 points is closest to the second of five points
    // With five points, a fraction of 0.6 lands at 0.6 × 4 = 2.4 along the index range, and the
    // nearest index is 2.
    EXPECT_EQ(graph->touchAtFraction(0.6), 2);
    // Positions beyond either edge clamp to the first or last point.
    EXPECT_EQ(graph->touchAtX(1000), 4);
    EXPECT_EQ(graph->touchAtX(-5), 0);
    EXPECT_TRUE(graph->isTouching());
    graph->releaseTouch();
    // The second release reports nothing, so releases ends up holding only the single 0.
    graph->releaseTouch();
    EXPECT_EQ(series->touches, (std::vector<long> { 1, 2, 4, 0 }));
    EXPECT_EQ(series->releases, (std::vector<long> { 0 }));
    // The mark stays on the last touched point until the graph reloads.
    EXPECT_EQ(graph->markedIndex(), 0);
    graph->reloadGraph();
    EXPECT_EQ(graph->markedIndex(), 4);
}

TEST_F(LineGraph, NoTouchReportsWithoutPointsOrWhenTurnedOff)
{
    graph->reloadGraph();
    // With no points there is nothing to touch: the result is nullopt and no touch begins.
    EXPECT_EQ(graph->touchAtFraction(0.5), std::nullopt);
    EXPECT_FALSE(graph->isTouching());
    series->values = { 1, 2 };
    graph->reloadGraph();
    // With reporting off, a touch on a graph that has points also gives nullopt and tells the
    // delegate nothing.
    graph->setEnableTouchReport(false);
    EXPECT_EQ(graph->touchAtFraction(0.5), std::nullopt);
    EXPECT_TRUE(series->touches.empty());
}

TEST_F(LineGraph, ThePlotDrawsTheSeriesWithItsLabelsAndMarksThePoint)
{
    series->values = { 80, 85, 90, 95, 100, 100, 97, 99, 100 };
    series->positions = { "0", "2", "4", "6", "8" };
    graph->reloadGraph();
    // The pop-up's row is kept blank while no finger is down.
    EXPECT_EQ(graph->plot(40),
        "\n"
        "100% ⊣               ⢀⠔⠉⠉⠉⠉⠑⠢⣀   ⢀⣀⠤⠔⠒⠊◉\n"
        "     ⎸             ⡠⠊⠁        ⠉⠒⠉⠁\n"
        " 95% ⊣           ⡠⠊\n"
        "     ⎸         ⡠⠊\n"
        " 90% ⊣      ⢀⠤⠊\n"
        " 85% ⊣    ⡠⠒⠁\n"
        "     ⎸  ⡠⠊\n"
        " 80% ⊣⡠⠊\n"
        "     ⎿‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒\n"
        "     d0      d2       d4      d6      d8");
    // A finger on the middle point: the touch line, the mark and the pop-up above it.
    graph->touchAtFraction(0.5);
    // For nine points, a fraction of 0.5 gives 0.5 × 8 = 4, so index 4 (value 100) is marked and
    // the pop-up reads the prefix plus 100%.
    EXPECT_EQ(graph->plot(40),
        "                Capacity: 100%\n"
        "100% ⊣               ⢀⠔◉⠉⠉⠉⠑⠢⣀   ⢀⣀⠤⠔⠒⠊⠉\n"
        "     ⎸             ⡠⠊⠁ ╎      ⠉⠒⠉⠁\n"
        " 95% ⊣           ⡠⠊    ╎\n"
        "     ⎸         ⡠⠊      ╎\n"
        " 90% ⊣      ⢀⠤⠊        ╎\n"
        " 85% ⊣    ⡠⠒⠁          ╎\n"
        "     ⎸  ⡠⠊             ╎\n"
        " 80% ⊣⡠⠊               ╎\n"
        "     ⎿‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒‒\n"
        "     d0      d2       d4      d6      d8");
}

TEST_F(LineGraph, AGraphWithoutPointsSaysSoWithoutLabels)
{
    graph->reloadGraph();
    // An empty graph shows the data source's no-data text, centred in the 40 columns, and draws no
    // axes.
    EXPECT_EQ(graph->plot(40), "              Nothing yet");
    EXPECT_TRUE(graph->yAxisLabels().empty());
    // A text wider than the graph wraps rather than being cut.
    EXPECT_EQ(graph->plot(8), "Nothing\n  yet");
    // snapshotLines gives the same wrapped text split into its lines.
    EXPECT_EQ(graph->snapshotLines(8), (std::vector<std::string> { "Nothing", "  yet" }));
}

TEST_F(LineGraph, ANarrowRangeNamesEachValueOnce)
{
    // One day: the axis spans a point either side, which the format rounds to the same labels.
    series->values = { 95.6 };
    graph->reloadGraph();
    // For 95.6 the axis runs from 96.6 down to 94.6 in steps of 0.5. Formatted, these are 97%,
    // 96%, 96%, 95%, 95%, and each repeat is left blank.
    EXPECT_EQ(graph->yAxisLabels(), (std::vector<std::string> { "97%", "96%", "", "95%", "" }));
    std::string plot = graph->plot(40);
    EXPECT_EQ(plot.find("96%"), plot.rfind("96%")) << plot;
    EXPECT_EQ(plot.find("95%"), plot.rfind("95%")) << plot;
}

}
