#pragma once

// Page 5 of the page container, the chart page: the battery's health over the days of the history
// file as a line graph, one point a day (full-charge capacity in percent of the design capacity, at
// most 100), oldest left. Two labels under the graph show the value, cycle count and date of the newest
// point or of the point under the finger. While a finger is on the graph the page container does not
// page, so a drag moves only the touch line.
//
// Days whose capacities both read 0 (a record of zeros) have no health and are left out of the series,
// with their dates and cycle counts, so every point stands for a real figure.

#include "BatteryPageBaseViewController.h"

#include <Foundation/NSDateFormatter.h>
#include <LineGraphView/LineGraphView.h>
#include <UIKit/NSLayoutConstraint.h>
#include <UIKit/UILabel.h>

#include <memory>
#include <string>
#include <vector>

class ChartViewController : public BatteryPageBaseViewController, public LineGraphDataSource, public LineGraphDelegate {
public:
    explicit ChartViewController(std::shared_ptr<PageHost> = PageHost::detached());
    ~ChartViewController() override;

    // One series: the day's health as "%.2f", oldest first.
    const std::vector<std::vector<std::string>>& graphData() const { return m_graphData; }
    // Re-keyed days ("%.0f" seconds since the reference date), oldest first, one per value.
    const std::vector<std::string>& dateKeys() const { return m_dateKeys; }
    const std::vector<std::string>& cycleCounts() const { return m_cycleCounts; }
    const std::shared_ptr<LineGraphView>& graphView() const { return m_graphView; }
    const std::shared_ptr<UILabel>& valueLabel() const { return m_valueLabel; }
    const std::shared_ptr<UILabel>& dateLabel() const { return m_dateLabel; }
    double firstDate() const { return m_firstDate; }
    double lastDate() const { return m_lastDate; }
    // The template the X-axis formatter was made from, chosen by the span of the days.
    const std::string& axisDateTemplate() const { return m_axisDateTemplate; }
    long selectedIndex() const { return m_selectedIndex; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    void viewWillTransitionToSize(
        CGSize size, const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator) override;

    // Re-reads the history, reloads the graph and shows the newest day. Takes no battery reading.
    void refreshData();
    void populateData();
    void showPointAtIndex(long index);

    // The graph's questions.
    long numberOfPointsInLineGraph(LineGraphView&) override;
    double valueForPointAtIndex(LineGraphView&, long index) override;
    std::string noDataLabelTextForLineGraph(LineGraphView&) override;
    std::string labelOnXAxisForIndex(LineGraphView&, long index) override;
    long numberOfYAxisLabelsOnLineGraph(LineGraphView&) override { return 5; }
    std::vector<std::string> incrementPositionsForXAxisOnLineGraph(LineGraphView&) override;
    std::string popUpPrefixForLineGraph(LineGraphView&) override;
    void didTouchGraphWithClosestIndex(LineGraphView&, long index) override;
    void didReleaseTouchFromGraphWithClosestIndex(LineGraphView&, long index) override;

    // The X-axis template for a span of days in seconds.
    static std::string axisDateTemplateForSpan(double seconds);
    // The five indices that carry an X-axis label for `count` days.
    static std::vector<std::string> xAxisPositions(size_t count);

private:
    void setUpGraph();
    void setUpLabels();
    void setUpConstraints();
    void updateConstraints();
    // There is no solver: the graph and the labels go where the constraints put them.
    void placeViews();
    void updateLabelFonts();
    void setPagingEnabled(bool enabled);
    void didChangePreferredContentSize() override;

    std::vector<std::vector<std::string>> m_graphData;
    std::vector<std::string> m_dateKeys;
    std::vector<std::string> m_cycleCounts;
    std::shared_ptr<LineGraphView> m_graphView;
    std::shared_ptr<UILabel> m_valueLabel;
    std::shared_ptr<UILabel> m_dateLabel;
    std::shared_ptr<NSLayoutConstraint> m_graphLeadingConstraint;
    std::shared_ptr<NSLayoutConstraint> m_graphTrailingConstraint;
    std::shared_ptr<NSLayoutConstraint> m_dateLabelBottomConstraint;
    double m_firstDate { 0 };
    double m_lastDate { 0 };
    std::unique_ptr<NSDateFormatter> m_axisDateFormatter;
    std::string m_axisDateTemplate;
    long m_selectedIndex { 0 };
};
