/*
 * Draws the history of battery health as a line graph, with a value label and a date label below
 * it. populateData turns the rekeyed history into parallel vectors of date keys, health
 * percentages and cycle counts, skipping records that have no capacity figures, and picks the
 * X-axis date format from the span of the keys. The graph reads points and axis labels back
 * through the data-source methods. showPointAtIndex writes one point into the two labels and
 * remembers its index, so that layout passes can show it again. Layout sets constraint constants
 * from the readable margin and the banner height, then placeViews sets the three frames directly
 * from them, and touching the graph turns the page container's paging off until the touch ends.
 */
#include "ChartViewController.h"

#include "HistoryDays.h"

#include <Base/NumericCompare.h>
#include <Engine/StringUtilities.h>
#include <Engine/SystemVersion.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSLocale.h>
#include <Foundation/NSNotificationCenter.h>
#include <UIKit/UIBarButtonItem.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIFont.h>
#include <UIKit/UINavigationItem.h>

#include <algorithm>
#include <cmath>

namespace {

// Spans above which the X axis shows coarser dates: 360, 180 and 30 days.
constexpr double kQuarterSpan = 31104000;
constexpr double kMonthSpan = 15552000;
constexpr double kDaySpan = 2592000;

// The theme colour of the graph and of the value label.
const UIColor kThemeColor { 0, 140.0 / 255, 1, 1 };

// Every constraint made here is an equality with multiplier 1; only the constant varies.
std::shared_ptr<NSLayoutConstraint> constraint(NSLayoutItem first, NSLayoutAttribute firstAttribute,
    NSLayoutItem second, NSLayoutAttribute secondAttribute, double constant = 0)
{
    return NSLayoutConstraint::constraintWithItem(
        first, firstAttribute, NSLayoutRelation::Equal, second, secondAttribute, 1, constant);
}

}

// Row 4 of section 0 of the side menu, the title key decoded from kCapacityTitleKey, and no
// countdown.
ChartViewController::ChartViewController(std::shared_ptr<PageHost> host)
    : BatteryPageBaseViewController(
        { BatteryPageChart, NSIndexPath::indexPathForRow(4, 0), base64Decoded(kCapacityTitleKey), false },
        std::move(host))
{
}

ChartViewController::~ChartViewController() = default;

void ChartViewController::viewDidLoad()
{
    // The page number, the title and the menu button.
    BatteryPageBaseViewController::viewDidLoad();
    // The refresh button's action captures the page weakly, so the bar item does not keep the page
    // alive.
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    observeTextSizeChanges();
    view()->setBackgroundColor(UIColor::groupTableViewBackgroundColor());
    navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::initWithBarButtonSystemItem(UIBarButtonSystemItem::Refresh, [weakSelf] {
            if (auto self = std::static_pointer_cast<ChartViewController>(weakSelf.lock()))
                self->refreshData();
        }));
    // setUpGraph reads the history first, so the newest point can be shown at once; without
    // history the labels stay empty and the graph shows its no-data text.
    setUpGraph();
    if (!m_dateKeys.empty())
        showPointAtIndex(long(m_dateKeys.size()) - 1);
}

void ChartViewController::didChangePreferredContentSize()
{
    // A new layout pass is enough, since viewWillLayoutSubviews applies the current preferred
    // fonts each time.
    if (isViewLoaded())
        view()->setNeedsLayout();
}

void ChartViewController::setUpGraph()
{
    // The history is read before the graph exists; setUpLabels has to come before the colours
    // below, which set the value label's text colour.
    populateData();
    setUpLabels();

    m_graphView = std::make_shared<LineGraphView>();
    m_graphView->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto self = std::static_pointer_cast<ChartViewController>(shared_from_this());
    m_graphView->setDelegate(self);
    m_graphView->setDataSource(self);
    // A white gradient beneath the line, opaque at the top stop and clear at the bottom one.
    m_graphView->setGradientBottom(LineGraphGradient { { UIColor(1, 1, 1, 1), UIColor(1, 1, 1, 0) }, { 0.0, 1.0 } });
    m_graphView->setColorTop(kThemeColor);
    m_graphView->setColorBottom(kThemeColor);
    m_graphView->setBackgroundColor(kThemeColor);
    view()->setTintColor(kThemeColor);
    m_valueLabel->setTextColor(kThemeColor);
    m_graphView->setColorXaxisLabel(UIColor::whiteColor());
    m_graphView->setColorYaxisLabel(UIColor::whiteColor());
    m_graphView->setEnableBezierCurve(false);
    m_graphView->setEnableTouchReport(true);
    m_graphView->setEnablePopUpReport(true);
    m_graphView->setEnableYAxisLabel(true);
    m_graphView->setAutoScaleYAxis(true);
    m_graphView->setAlwaysDisplayDots(false);
    m_graphView->setEnableReferenceXAxisLines(true);
    m_graphView->setEnableReferenceYAxisLines(true);
    m_graphView->setEnableReferenceAxisFrame(true);
    m_graphView->setLineDashPatternForReferenceYAxisLines({ 2, 2 });
    m_graphView->setAnimationGraphStyle(LineGraphAnimation::Expand);
    m_graphView->setAnimationGraphEntranceTime(1.0);
    // Pop-ups show whole percents; for example, 95.43 shows as 95%.
    m_graphView->setFormatStringForValues("%.0f%%");
    m_graphView->setWidthLine(2.0);
    m_graphView->setWidthTouchInputLine(10.0);
    m_graphView->setColorTouchInputLine(UIColor::whiteColor());
    m_graphView->setAlphaTouchInputLine(0.5);

    view()->addSubview(m_graphView);
    setUpConstraints();
}

void ChartViewController::setUpLabels()
{
    m_valueLabel = std::make_shared<UILabel>();
    m_dateLabel = std::make_shared<UILabel>();
    for (auto& label : { m_valueLabel, m_dateLabel }) {
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        label->setTextAlignment(NSTextAlignment::Center);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setNumberOfLines(1);
        view()->addSubview(label);
    }
    updateLabelFonts();
}

void ChartViewController::updateLabelFonts()
{
    if (m_valueLabel)
        m_valueLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleHeadline));
    if (m_dateLabel)
        m_dateLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleSubheadline));
}

void ChartViewController::setUpConstraints()
{
    auto* page = view().get();
    auto* graph = m_graphView.get();
    auto* value = m_valueLabel.get();
    auto* date = m_dateLabel.get();
    using A = NSLayoutAttribute;
    m_graphLeadingConstraint = constraint(graph, A::Leading, page, A::Leading, 10);
    m_graphTrailingConstraint = constraint(graph, A::Trailing, page, A::Trailing, -10);
    page->addConstraints({ m_graphLeadingConstraint, m_graphTrailingConstraint });

    // Below iOS 11 the date label is pinned to the view itself, and from 11 on to the safe-area
    // guide; the constant keeps it 20 points above the strip, for example -70 with a 50-point
    // strip.
    NSLayoutItem bottom = systemVersionBelow("11.0") ? NSLayoutItem(page) : NSLayoutItem(&page->safeAreaLayoutGuide());
    m_dateLabelBottomConstraint = constraint(date, A::Bottom, bottom, A::Bottom, -20 - pageHost().bannerHeight());
    page->addConstraint(m_dateLabelBottomConstraint);

    m_graphView->setContentCompressionResistancePriority(250, UILayoutConstraintAxis::Horizontal);
    page->addConstraints({
        constraint(graph, A::Top, &page->safeAreaLayoutGuide(), A::Top, 10),
        constraint(value, A::Top, graph, A::Bottom, 20),
        constraint(value, A::Leading, graph, A::Leading),
        constraint(value, A::Trailing, graph, A::Trailing),
        constraint(date, A::Top, value, A::Bottom, 15),
        constraint(date, A::Leading, graph, A::Leading),
        constraint(date, A::Trailing, graph, A::Trailing),
    });
}

void ChartViewController::updateConstraints()
{
    // Nothing to update before setUpConstraints has run.
    if (!m_graphLeadingConstraint)
        return;
    auto page = view();
    // Below iOS 9 the left layout margin is used, and from 9 on the left edge of the readable
    // content guide; the graph keeps that inset on both sides.
    double margin
        = systemVersionBelow("9.0") ? page->layoutMargins().left : page->readableContentGuide().layoutFrame().origin.x;
    // Constants are set only when they differ, so a pass in which nothing changed does not ask for
    // another layout.
    if (m_graphLeadingConstraint->constant() != margin)
        m_graphLeadingConstraint->setConstant(margin);
    if (m_graphTrailingConstraint->constant() != -margin)
        m_graphTrailingConstraint->setConstant(-margin);
    double banner = pageHost().bannerHeight();
    // For example, no strip gives -20 and a 50-point strip gives -70.
    m_dateLabelBottomConstraint->setConstant(banner == 0 ? -20 : -20 - banner);
}

void ChartViewController::viewWillLayoutSubviews()
{
    BatteryPageBaseViewController::viewWillLayoutSubviews();
    // The remembered point's text is written again on every pass.
    if (!m_dateKeys.empty())
        showPointAtIndex(m_selectedIndex);
    updateLabelFonts();
    updateConstraints();
}

void ChartViewController::viewDidLayoutSubviews()
{
    BatteryPageBaseViewController::viewDidLayoutSubviews();
    updateConstraints();
    // placeViews comes after the constants are current, because it reads them to compute the
    // frames.
    placeViews();
}

void ChartViewController::placeViews()
{
    if (!m_graphView)
        return;
    auto page = view();
    CGRect bounds = page->bounds();
    UIEdgeInsets safe = page->safeAreaInsets();
    double left = m_graphLeadingConstraint->constant();
    // Example: bounds 375 wide with leading 16 and trailing -16 give a width of 343; the width is
    // never below 0.
    double width = std::max(0.0, bounds.width() + m_graphTrailingConstraint->constant() - left);
    // The graph's top is fixed below the bar, the date label's bottom above the strip, and the graph
    // takes the height that is left between them.
    double graphTop = safe.top + 10;
    // Example: height 800, safe bottom 34 and a constant of -70 put the date's bottom at 696; a
    // date 20 high then starts at 676, a value 22 high at 639, and with a safe top of 47 the graph
    // spans 57 to 619.
    double dateBottom
        = bounds.height() - (systemVersionBelow("11.0") ? 0 : safe.bottom) + m_dateLabelBottomConstraint->constant();
    double valueHeight = std::max(0.0, m_valueLabel->intrinsicContentSize().height);
    double dateHeight = std::max(0.0, m_dateLabel->intrinsicContentSize().height);
    double dateTop = dateBottom - dateHeight;
    double valueTop = dateTop - 15 - valueHeight;
    // When the labels and the strip leave no room, the graph's height is 0 rather than negative.
    double graphHeight = std::max(0.0, valueTop - 20 - graphTop);
    m_graphView->setFrame(CGRectMake(left, graphTop, width, graphHeight));
    m_valueLabel->setFrame(CGRectMake(left, graphTop + graphHeight + 20, width, valueHeight));
    m_dateLabel->setFrame(CGRectMake(left, dateTop, width, dateHeight));
}

void ChartViewController::viewWillAppear(bool animated)
{
    BatteryPageBaseViewController::viewWillAppear(animated);
    applyThemeToOwnNavigationBar();
    // Paging is turned back on in case a touch on the graph turned it off and never released; the
    // history is read again each time the page is about to appear.
    setPagingEnabled(true);
    refreshData();
}

// This page does its remaining duties once it is fully on screen.
void ChartViewController::viewDidAppear(bool animated)
{
    BatteryPageBaseViewController::viewDidAppear(animated);
    highlightOwnMenuItem();
    storeLastView();
    maybeShowInterstitial();
    logSelectContent();
}

void ChartViewController::viewWillDisappear(bool animated)
{
    BatteryPageBaseViewController::viewWillDisappear(animated);
    setPagingEnabled(true);
    // The text size is not listened for again: every layout pass applies the sizes of the moment.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    stopObservingTextSizeChanges();
}

void ChartViewController::setPagingEnabled(bool enabled) { pageHost().setPagingEnabled(enabled); }

// MARK: - Data

void ChartViewController::refreshData()
{
    // The graph reloads from the new vectors and the newest point is selected, whatever point was
    // selected before.
    populateData();
    if (m_graphView)
        m_graphView->reloadGraph();
    if (!m_dateKeys.empty())
        showPointAtIndex(long(m_dateKeys.size()) - 1);
}

// A new size spreads the days over a new width: read them again and show the newest.
void ChartViewController::viewWillTransitionToSize(
    CGSize size, const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator)
{
    UIViewController::viewWillTransitionToSize(size, coordinator);
    refreshData();
}

std::string ChartViewController::axisDateTemplateForSpan(double seconds)
{
    // Each test is strict: a span of 200 days, 17280000 seconds, passes the month span but not the
    // quarter span and gives "MMMyy", while exactly 30 days gives "MMMdd".
    if (seconds > kQuarterSpan)
        return "yyQQQ";
    if (seconds > kMonthSpan)
        return "MMMyy";
    if (seconds > kDaySpan)
        return "yyMMMdd";
    return "MMMdd";
}

std::vector<std::string> ChartViewController::xAxisPositions(size_t count)
{
    // Without points there is nothing to label.
    if (count == 0)
        return {};
    // Five positions at the quarters of the range, the last at the final index; for example, 10
    // points give 0, 2, 4, 6 and 9, and 3 points give quarter 0, so the positions are 0, 0, 0, 0
    // and 2.
    size_t quarter = (count - 1) / 4;
    std::vector<std::string> positions;
    for (size_t index : { size_t(0), quarter, 2 * quarter, 3 * quarter, count - 1 })
        positions.push_back(std::to_string(index));
    return positions;
}

void ChartViewController::populateData()
{
    auto history = readRekeyedHistory();
    std::vector<std::string> values;
    m_cycleCounts.clear();
    std::vector<std::string> keys;
    for (auto& key : sortedHistoryKeys(history.days)) {
        const platform::Value& record = history.days[key];
        double full = record[HistoryRecordKey::mC].doubleValue();
        double design = record[HistoryRecordKey::dC].doubleValue();
        // A record of zeros has no health; a point for it would be made up.
        if (full == 0 && design == 0)
            continue;
        // Example: 3800 over 4000 gives 95.00, and 4200 over 4000 is capped at 100; a design of 0
        // with a nonzero full capacity divides to infinity, which the cap also turns into 100.
        double health = std::min(full / design * 100, 100.0);
        if (std::isnan(health))
            continue;
        // Values, cycle counts and keys are appended together, so an index means the same point in
        // all three.
        values.push_back(platform::stringWithFormat("%.2f", health));
        m_cycleCounts.push_back(platform::stringWithFormat("%i", record[HistoryRecordKey::cy].intValue()));
        keys.push_back(key);
    }
    // Keys are read as numbers; with no keys both dates are 0, the span is 0 and the axis gets the
    // shortest format.
    m_firstDate = keys.empty() ? 0 : platform::doubleValueOfString(keys.front());
    m_lastDate = keys.empty() ? 0 : platform::doubleValueOfString(keys.back());
    m_axisDateTemplate = axisDateTemplateForSpan(m_lastDate - m_firstDate);
    // A new formatter on every read, so a change of locale shows at the next read.
    m_axisDateFormatter = std::make_unique<NSDateFormatter>();
    m_axisDateFormatter->setDateFormat(
        NSDateFormatter::dateFormatFromTemplate(m_axisDateTemplate, *NSLocale::currentLocale()));
    m_dateKeys = std::move(keys);
    m_graphData = { std::move(values) };
    // A remembered index beyond the new data falls back to 0, so later lookups stay in range.
    if (m_selectedIndex >= long(m_dateKeys.size()))
        m_selectedIndex = 0;
}

void ChartViewController::showPointAtIndex(long index)
{
    // Out-of-range indices and an empty graph leave the labels unchanged.
    if (index < 0 || size_t(index) >= m_dateKeys.size() || m_graphData.empty())
        return;
    int cycles = int(platform::doubleValueOfString(m_cycleCounts[size_t(index)]));
    std::string text = m_graphData[0][size_t(index)] + "%";
    // Example: "95.00" with 12 cycles reads 95.00%, followed by 12 and the localized cycle word in
    // brackets; with 0 cycles only the percentage shows.
    if (cycles >= 1)
        text += platform::localizedStringWithFormat(" (%i %s)", cycles, localized("cycleCount").c_str());
    m_valueLabel->setText(text);
    NSDateFormatter formatter;
    // The date label uses a fuller format than the axis, built from the yyyyMMMMdd template for
    // the current locale.
    formatter.setDateFormat(NSDateFormatter::dateFormatFromTemplate("yyyyMMMMdd", *NSLocale::currentLocale()));
    m_dateLabel->setText(formatter.stringFromDate(historyKeyDate(m_dateKeys[size_t(index)])));
    m_selectedIndex = index;
}

// MARK: - Graph

long ChartViewController::numberOfPointsInLineGraph(LineGraphView&)
{
    // m_graphData holds a single series, and that series' length is the point count.
    return m_graphData.empty() ? 0 : long(m_graphData[0].size());
}

double ChartViewController::valueForPointAtIndex(LineGraphView&, long index)
{
    if (m_graphData.empty() || index < 0 || size_t(index) >= m_graphData[0].size())
        return 0;
    return platform::doubleValueOfString(m_graphData[0][size_t(index)]);
}

std::string ChartViewController::noDataLabelTextForLineGraph(LineGraphView&) { return localized("NoHistoryYet"); }

std::string ChartViewController::labelOnXAxisForIndex(LineGraphView&, long index)
{
    if (index < 0 || size_t(index) >= m_dateKeys.size() || !m_axisDateFormatter)
        return {};
    return m_axisDateFormatter->stringFromDate(historyKeyDate(m_dateKeys[size_t(index)]));
}

std::vector<std::string> ChartViewController::incrementPositionsForXAxisOnLineGraph(LineGraphView&)
{
    return xAxisPositions(m_dateKeys.size());
}

std::string ChartViewController::popUpPrefixForLineGraph(LineGraphView&)
{
    // The same title key as the page's own, localized and followed by a colon.
    return localized(base64Decoded(kCapacityTitleKey)) + ": ";
}

void ChartViewController::didTouchGraphWithClosestIndex(LineGraphView&, long index)
{
    // Paging stays off from the first touch until the release turns it back on; moving onto the
    // already selected point changes no text.
    setPagingEnabled(false);
    if (index != m_selectedIndex)
        showPointAtIndex(index);
}

void ChartViewController::didReleaseTouchFromGraphWithClosestIndex(LineGraphView&, long) { setPagingEnabled(true); }
