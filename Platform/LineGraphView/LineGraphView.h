#pragma once

// A line graph (an outside kit): one series of values, one point each, asked of a data source, with
// X-axis labels at the positions the delegate names, Y-axis labels spread over the values' range, and
// touch reports: a finger on the graph moves a touch line to the closest point and tells the delegate
// that point's index, lifting the finger tells it again. The graph's look (colours, gradient, lines,
// animation, value format) is stored as set.
//
// In a snapshot of the screen the graph is a plot of braille dots across the screen's width, with its
// Y labels on the left, its X labels below, the point last touched (after a reload: the newest point)
// marked "◉", and while a finger is down the touch line and a pop-up with the touched value (on a row
// a graph with pop-ups keeps blank without a finger, so a touch moves nothing). Hosts get
// the commands "touch X" (a finger at X percent of the graph's width; again to drag) and "release".
//
//     graph->setDataSource(page);
//     graph->setDelegate(page);
//     graph->reloadGraph();

#include <UIKit/UIView.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class LineGraphView;

class LineGraphDataSource {
public:
    virtual ~LineGraphDataSource() = default;
    virtual long numberOfPointsInLineGraph(LineGraphView&) = 0;
    virtual double valueForPointAtIndex(LineGraphView&, long index) = 0;
    // The graph's text while it has no points.
    virtual std::string noDataLabelTextForLineGraph(LineGraphView&) { return "No Data"; }
};

class LineGraphDelegate {
public:
    virtual ~LineGraphDelegate() = default;
    virtual std::string labelOnXAxisForIndex(LineGraphView&, long) { return {}; }
    // 0: no Y-axis labels.
    virtual long numberOfYAxisLabelsOnLineGraph(LineGraphView&) { return 0; }
    // The indices that carry an X-axis label, each as decimal text; empty: every point's label.
    virtual std::vector<std::string> incrementPositionsForXAxisOnLineGraph(LineGraphView&) { return {}; }
    virtual std::string popUpPrefixForLineGraph(LineGraphView&) { return {}; }
    virtual void didTouchGraphWithClosestIndex(LineGraphView&, long) { }
    virtual void didReleaseTouchFromGraphWithClosestIndex(LineGraphView&, long) { }
};

enum class LineGraphAnimation { Draw = 0, Fade = 1, Expand = 2, None = 3 };

// A linear gradient: colours at locations from 0 to 1, in the device RGB colour space.
struct LineGraphGradient {
    std::vector<UIColor> colors;
    std::vector<double> locations;
    bool operator==(const LineGraphGradient&) const = default;
};

class LineGraphView : public UIView {
public:
    LineGraphView();

    std::shared_ptr<LineGraphDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<LineGraphDataSource>& dataSource) { m_dataSource = dataSource; }
    std::shared_ptr<LineGraphDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<LineGraphDelegate>& delegate) { m_delegate = delegate; }

    // Asks the data source and the delegate again and draws the graph anew (with its entrance animation).
    void reloadGraph();

    // What the graph shows, from its last reload.
    const std::vector<double>& values() const { return m_values; }
    const std::vector<std::string>& xAxisLabels() const { return m_xLabels; }
    // The indices that carry an X-axis label, in the order the delegate gave them.
    const std::vector<long>& xAxisLabelIndices() const { return m_xLabelIndices; }
    // The Y-axis labels from the top down.
    std::vector<std::string> yAxisLabels() const;

    // A finger at `x` points from the graph's left edge (and again as it moves): the touch line goes to
    // the closest point, whose index the delegate hears. Nothing while touch reports are off or the
    // graph has no points. Returns the closest index.
    std::optional<long> touchAtX(double x);
    // A finger at a share of the graph's width (0 the left edge, 1 the right).
    std::optional<long> touchAtFraction(double fraction);
    // The finger is lifted: the delegate hears the last closest index.
    void releaseTouch();
    bool isTouching() const { return m_touching; }
    // The point the graph marks: the one last touched, or after a reload the newest.
    std::optional<long> markedIndex() const;

    // The plot for a screen `columns` wide.
    std::string plot(size_t columns) const;
    // The plot as the screen's lines, at the screen's width.
    std::vector<std::string> snapshotLines(size_t lineWidth) const override;

    // Look, stored as set.
    const std::optional<LineGraphGradient>& gradientBottom() const { return m_gradientBottom; }
    void setGradientBottom(std::optional<LineGraphGradient> gradient) { m_gradientBottom = std::move(gradient); }
    const UIColor& colorTop() const { return m_colorTop; }
    void setColorTop(UIColor color) { m_colorTop = color; }
    const UIColor& colorBottom() const { return m_colorBottom; }
    void setColorBottom(UIColor color) { m_colorBottom = color; }
    const UIColor& colorXaxisLabel() const { return m_colorXaxisLabel; }
    void setColorXaxisLabel(UIColor color) { m_colorXaxisLabel = color; }
    const UIColor& colorYaxisLabel() const { return m_colorYaxisLabel; }
    void setColorYaxisLabel(UIColor color) { m_colorYaxisLabel = color; }
    const UIColor& colorTouchInputLine() const { return m_colorTouchInputLine; }
    void setColorTouchInputLine(UIColor color) { m_colorTouchInputLine = color; }
    double alphaTouchInputLine() const { return m_alphaTouchInputLine; }
    void setAlphaTouchInputLine(double alpha) { m_alphaTouchInputLine = alpha; }
    double widthLine() const { return m_widthLine; }
    void setWidthLine(double width) { m_widthLine = width; }
    double widthTouchInputLine() const { return m_widthTouchInputLine; }
    void setWidthTouchInputLine(double width) { m_widthTouchInputLine = width; }
    void setEnableBezierCurve(bool enable) { m_enableBezierCurve = enable; }
    void setEnableTouchReport(bool enable) { m_enableTouchReport = enable; }
    void setEnablePopUpReport(bool enable) { m_enablePopUpReport = enable; }
    void setEnableYAxisLabel(bool enable) { m_enableYAxisLabel = enable; }
    void setAutoScaleYAxis(bool enable) { m_autoScaleYAxis = enable; }
    void setAlwaysDisplayDots(bool enable) { m_alwaysDisplayDots = enable; }
    void setEnableReferenceXAxisLines(bool enable) { m_enableReferenceXAxisLines = enable; }
    void setEnableReferenceYAxisLines(bool enable) { m_enableReferenceYAxisLines = enable; }
    void setEnableReferenceAxisFrame(bool enable) { m_enableReferenceAxisFrame = enable; }
    // Dash lengths in points, on and off in turn; empty: solid.
    const std::vector<double>& lineDashPatternForReferenceYAxisLines() const { return m_yReferenceDashPattern; }
    void setLineDashPatternForReferenceYAxisLines(std::vector<double> pattern)
    {
        m_yReferenceDashPattern = std::move(pattern);
    }
    LineGraphAnimation animationGraphStyle() const { return m_animationStyle; }
    void setAnimationGraphStyle(LineGraphAnimation style) { m_animationStyle = style; }
    double animationGraphEntranceTime() const { return m_animationEntranceTime; }
    void setAnimationGraphEntranceTime(double seconds) { m_animationEntranceTime = seconds; }
    // A printf format of one double for the Y-axis labels and the pop-up ("%.0f%%").
    const std::string& formatStringForValues() const { return m_formatStringForValues; }
    void setFormatStringForValues(std::string format) { m_formatStringForValues = std::move(format); }

private:
    std::string formatValue(double) const;
    std::string popUpText() const;
    // The range the Y axis spans.
    std::pair<double, double> yRange() const;

    std::weak_ptr<LineGraphDataSource> m_dataSource;
    std::weak_ptr<LineGraphDelegate> m_delegate;

    std::vector<double> m_values;
    std::vector<std::string> m_xLabels;
    std::vector<long> m_xLabelIndices;
    long m_yLabelCount { 0 };
    std::string m_popUpPrefix;
    std::string m_noDataText;
    bool m_touching { false };
    std::optional<long> m_touchedIndex;

    std::optional<LineGraphGradient> m_gradientBottom;
    UIColor m_colorTop { 0, 122.0 / 255, 1, 1 };
    UIColor m_colorBottom { 0, 122.0 / 255, 1, 1 };
    UIColor m_colorXaxisLabel { 0, 0, 0, 1 };
    UIColor m_colorYaxisLabel { 0, 0, 0, 1 };
    UIColor m_colorTouchInputLine { 0, 0, 0, 1 };
    double m_alphaTouchInputLine { 0.2 };
    double m_widthLine { 1 };
    double m_widthTouchInputLine { 1 };
    bool m_enableBezierCurve { false };
    bool m_enableTouchReport { false };
    bool m_enablePopUpReport { false };
    bool m_enableYAxisLabel { false };
    bool m_autoScaleYAxis { true };
    bool m_alwaysDisplayDots { false };
    bool m_enableReferenceXAxisLines { false };
    bool m_enableReferenceYAxisLines { false };
    bool m_enableReferenceAxisFrame { false };
    std::vector<double> m_yReferenceDashPattern;
    LineGraphAnimation m_animationStyle { LineGraphAnimation::Draw };
    double m_animationEntranceTime { 1.5 };
    std::string m_formatStringForValues { "%.0f" };
};
