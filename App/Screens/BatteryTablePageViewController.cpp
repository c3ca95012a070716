/*
 * Builds and runs the grouped table that several battery pages share. viewDidLoad runs the base
 * page setup, starts listening for text-size changes and calls setUpTableView. That asks the page
 * for its rows through createArray before the table exists, then makes the page the table's
 * delegate and data source. Layout pins the table once, then on every pass resets the bottom inset
 * from the host's banner height and fits the header to the readable margin. Pulled and direct
 * refreshes both end in refreshData's main-queue block, which takes a reading, rebuilds the rows
 * and reloads the table, while the cell helpers mark reused cells whose values changed and flash
 * them.
 */
#include "BatteryTablePageViewController.h"

#include "SocialMediaHelper.h"
#include "StatisticsCellLayout.h"

#include <Base/Clock.h>
#include <Base/NumericCompare.h>
#include <Base/ProcessState.h>
#include <Engine/BatteryDataManager.h>
#include <Engine/StringUtilities.h>
#include <Engine/SystemVersion.h>
#include <FlatColors/FlatColors.h>
#include <Foundation/Dispatch.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSNotificationCenter.h>
#include <Foundation/StringCase.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIFont.h>
#include <UIKit/UILabel.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UIRefreshControl.h>

#include <mutex>
#include <set>
#include <typeindex>

namespace {

using StatisticsCellLayout::constraint;

// The bottom inset that keeps the last row clear of the advertising strip; the strip's own height
// already covers part of it from iOS 11 on.
UIEdgeInsets bannerInsets(double banner)
{
    // No strip, no inset. Otherwise a 50-point strip gives a bottom inset of 13 on iOS 11 and
    // later, and 31 below it.
    if (banner == 0)
        return UIEdgeInsetsZero;
    bool iOS11 = !systemVersionBelow("11.0");
    return UIEdgeInsetsMake(0, 0, banner - (iOS11 ? 37 : 19), 0);
}

// The page classes whose first layout pass of the run has reloaded their table. A test starts a run
// of its own.
std::set<std::type_index>& classesLaidOut()
{
    // Keyed by the page's dynamic type, so all instances of one page class share a single entry.
    static std::set<std::type_index> s_classes;
    return s_classes;
}
platform::ProcessStateReset s_forgetClassesLaidOut([] { classesLaidOut().clear(); });

}

BatteryTablePageViewController::BatteryTablePageViewController(
    PageDescription page, TableDescription table, std::shared_ptr<PageHost> host)
    : BatteryPageBaseViewController(std::move(page), std::move(host))
    , m_table(std::move(table))
{
}

BatteryTablePageViewController::~BatteryTablePageViewController() = default;

void BatteryTablePageViewController::viewDidLoad()
{
    BatteryPageBaseViewController::viewDidLoad();
    observeTextSizeChanges();
    view()->setBackgroundColor(UIColor::groupTableViewBackgroundColor());
    setUpTableView();
}

void BatteryTablePageViewController::setUpTableView()
{
    // The rows exist before the table is created, so the table's first queries for counts and
    // cells find them.
    createArray();

    m_tableView = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::Grouped);
    m_tableView->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (!m_table.headerTextKey.empty())
        createHeader();
    // shared_from_this needs the page to be owned by a shared_ptr before its view loads.
    auto self = std::static_pointer_cast<BatteryTablePageViewController>(shared_from_this());
    m_tableView->setDelegate(self);
    m_tableView->setDataSource(self);
    m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    if (m_table.estimatedRowHeight > 0) {
        m_tableView->setEstimatedRowHeight(m_table.estimatedRowHeight);
        m_tableView->setRowHeight(UITableViewAutomaticDimension);
    }
    view()->addSubview(m_tableView);

    std::weak_ptr<BatteryTablePageViewController> weakSelf = self;
    // The action holds the page weakly: the page owns the table, the table the control and the
    // control this closure, so a strong capture would keep them all alive.
    m_refreshControl = PullToRefresh::makeControl([weakSelf] {
        if (auto page = weakSelf.lock())
            page->manualRefreshOfData();
    });
    m_tableView->addSubview(m_refreshControl);
}

// MARK: - Header

void BatteryTablePageViewController::createHeader()
{
    m_headerView = std::make_shared<UIView>();
    m_headerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_headerView->setBackgroundColor(UIColor::clearColor());

    m_headerLabel = std::make_shared<UILabel>();
    m_headerLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_headerLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleCaption1));
    m_headerLabel->setTextColor(platform::flatColor(platform::FlatColorName::Black));
    m_headerLabel->setNumberOfLines(0);
    m_headerLabel->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    m_headerLabel->setBackgroundColor(UIColor::clearColor());
    m_headerLabel->setText(platform::uppercaseString(localized(m_table.headerTextKey)));
    m_headerView->addSubview(m_headerLabel);

    using A = NSLayoutAttribute;
    using R = NSLayoutRelation;
    auto* label = m_headerLabel.get();
    auto* header = m_headerView.get();
    // Starting values: the label at least 10 points from each side and 200 wide;
    // viewDidLayoutSubviews replaces these constants with the readable margin and the table's
    // width.
    m_leftHeaderConstraint = constraint(label, A::Leading, R::GreaterThanOrEqual, header, A::Leading, 10);
    m_rightHeaderConstraint = constraint(label, A::Trailing, R::LessThanOrEqual, header, A::Trailing, -10);
    m_headerLabelWidthConstant = constraint(label, A::Width, R::Equal, nullptr, A::NotAnAttribute, 200);
    m_headerView->addConstraints({ m_leftHeaderConstraint, m_rightHeaderConstraint, m_headerLabelWidthConstant,
        constraint(label, A::Top, R::Equal, header, A::Top, 10),
        constraint(label, A::Bottom, R::Equal, header, A::Bottom, -10) });

    m_tableView->setTableHeaderView(m_headerView);
}

double BatteryTablePageViewController::headerMargin() const
{
    // view() is not const, hence the cast.
    auto* view = const_cast<BatteryTablePageViewController*>(this)->view().get();
    return view->readableContentGuide().layoutFrame().origin.x;
}

void BatteryTablePageViewController::sizeHeaderToFit(double margin)
{
    auto header = m_tableView ? m_tableView->tableHeaderView() : nullptr;
    if (!header)
        return;
    // The label wraps at the header's width less the margins, so the fitting height below counts
    // the lines it will really take.
    m_headerLabel->setPreferredMaxLayoutWidth(header->bounds().width() - margin);
    CGRect frame = header->frame();
    frame.size.height = header->systemLayoutSizeFittingSize(UILayoutFittingCompressedSize).height;
    header->setFrame(frame);
    header->layoutIfNeeded();
    // Assigning the header again makes the table read its new height.
    m_tableView->setTableHeaderView(header);
}

void BatteryTablePageViewController::didChangePreferredContentSize()
{
    if (!m_tableView)
        return;
    // A new header, with its label in the caption font of the new size, replaces the old one, and
    // its constraints become the ones held in the fields.
    if (!m_table.headerTextKey.empty())
        createHeader();
    m_tableView->reloadData();
}

// MARK: - Layout

void BatteryTablePageViewController::viewWillLayoutSubviews()
{
    BatteryPageBaseViewController::viewWillLayoutSubviews();
    if (!m_tableView)
        return;
    // The table is pinned to the view's four edges on the first pass only; a non-empty vector
    // records that it was done.
    if (m_edgeConstraints.empty()) {
        using A = NSLayoutAttribute;
        auto* table = m_tableView.get();
        auto* view = this->view().get();
        for (auto edge : { A::Top, A::Bottom, A::Leading, A::Trailing })
            m_edgeConstraints.push_back(constraint(table, edge, NSLayoutRelation::Equal, view, edge, 0));
        view->addConstraints(m_edgeConstraints);
    }
    // Reapplied on every pass, so a change in the host's banner height reaches the table at the
    // next layout.
    m_tableView->setContentInset(bannerInsets(pageHost().bannerHeight()));
}

void BatteryTablePageViewController::viewDidLayoutSubviews()
{
    BatteryPageBaseViewController::viewDidLayoutSubviews();
    if (!m_tableView || m_table.headerTextKey.empty())
        return;
    // Example: a table 375 wide with a margin of 16 gives leading 16, trailing -16, a label width
    // of 343 and a wrap width of the header's width less 32.
    double x = headerMargin();
    m_leftHeaderConstraint->setConstant(x);
    m_rightHeaderConstraint->setConstant(-x);
    m_headerLabelWidthConstant->setConstant(m_tableView->bounds().width() - 2 * x);
    sizeHeaderToFit(2 * x);
    // The rows measured before the header knew its height are laid out again, once a run per page.
    if (classesLaidOut().insert(typeid(*this)).second)
        m_tableView->reloadData();
}

// MARK: - Refresh

void BatteryTablePageViewController::manualRefreshOfData()
{
    std::weak_ptr<BatteryTablePageViewController> weakSelf
        = std::static_pointer_cast<BatteryTablePageViewController>(shared_from_this());
    // The pull gets the navigation controller, whose bar shows the progress line; the weak capture
    // makes a page released before the wait ends do nothing.
    m_pull.pull(navigationController(), [weakSelf] {
        if (auto self = weakSelf.lock())
            self->refreshData();
    });
}

void BatteryTablePageViewController::refreshData()
{
    std::weak_ptr<BatteryTablePageViewController> weakSelf
        = std::static_pointer_cast<BatteryTablePageViewController>(shared_from_this());
    // Always queued, even from the main thread; the block gives up if the page is gone or if its
    // view or table was never built.
    dispatch_async(dispatch_get_main_queue(), [weakSelf] {
        auto self = weakSelf.lock();
        if (!self || !self->isViewLoaded() || !self->m_tableView)
            return;
        auto manager = BatteryDataManager::sharedInstance();
        // The shared manager takes a new reading before the rows are rebuilt from it.
        manager->refreshBatteryData();
        self->createArray();
        self->m_tableView->reloadData();
        // The pull is ended only when one is running, so a refresh that did not come from the
        // control leaves the control alone.
        if (self->m_refreshControl && self->m_refreshControl->isRefreshing())
            self->m_refreshControl->endRefreshing();
        // Only the top inset goes back to 0; the bottom inset from the strip stays.
        UIEdgeInsets inset = self->m_tableView->contentInset();
        inset.top = 0;
        self->m_tableView->setContentInset(inset);
        self->applyThemeToOwnNavigationBar();
        logViewItem("Manual Battery Data Refresh");
    });
}

// MARK: - Cells

bool BatteryTablePageViewController::cellShows(
    const UILabel& titleLabel, const UILabel& valueLabel, const std::string& title, const std::string& value)
{
    return titleLabel.text() == title && valueLabel.text() == value;
}

void BatteryTablePageViewController::markChange(UITableViewCell& cell, bool changed, bool fresh)
{
    // Example: a reused cell whose value changed gets 1 and flashes; a fresh cell gets 0 even when
    // its value changed, and so does an unchanged cell.
    cell.setTag(changed && !fresh ? 1 : 0);
}

void BatteryTablePageViewController::willDisplayCell(UITableView&, UITableViewCell& cell, const NSIndexPath&)
{
    // Any tag other than 1 shows the cell as it is.
    if (cell.tag() != 1)
        return;
    // The cell starts faint on light grey and fades over 0.5 s, at an even pace, to full opacity
    // on white.
    cell.setAlpha(0.25);
    cell.setBackgroundColor(UIColor::lightGrayColor());
    UIView::animateWithDuration(0.5, 0, UIViewAnimationOptionCurveLinear, [&cell] {
        cell.setAlpha(1.0);
        cell.setBackgroundColor(UIColor::whiteColor());
    });
}

void BatteryTablePageViewController::presentExplanation(
    const std::string& title, const std::string& message, UIAlertActionStyle backStyle, const std::string& itemName)
{
    auto alert = UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyle::Alert);
    alert->setPopoverSourceView(view());
    // With no handler, the action does nothing but dismiss the alert.
    alert->addAction(UIAlertAction::actionWithTitle(localized("Back"), backStyle, nullptr));
    presentViewController(alert, true);
    logViewItem(itemName);
    SocialMediaHelper::sharedInstance()->userDidEvent();
}
