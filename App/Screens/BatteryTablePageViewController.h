#pragma once

// What the battery pages built around one grouped table share (runtime, raw data, external
// batteries): the table with its pull-to-refresh control, the optional explanatory header sized to
// its text, the insets that keep the last row above the advertising strip, the refresh through the
// main queue, the pull that fills the navigation bar's progress line before its refresh, the flash
// of a reused cell whose value changed and the explanation alert of a tapped row.
//
// A page describes its table, fills its rows in createArray() and makes its cells in
// cellForRowAtIndexPath(); it calls refreshData() when it wants a reading and a redraw:
//
//     RawDataViewController::RawDataViewController(std::shared_ptr<PageHost> host)
//         : BatteryTablePageViewController(pageDescription, { .headerTextKey = "RawDataDescription",
//                                                            .estimatedRowHeight = 150 }, std::move(host))
//
// A cell the page configured with tag 1 (a reused cell whose value changed) flashes when it is
// displayed; tag 0 shows it as it is.

#include "BatteryPageBaseViewController.h"
#include "PullToRefresh.h"

#include <UIKit/UIAlertAction.h>
#include <UIKit/UITableView.h>

#include <memory>
#include <string>

class NSLayoutConstraint;
class NSTimer;
class UILabel;
class UIRefreshControl;

class BatteryTablePageViewController : public BatteryPageBaseViewController,
                                       public UITableViewDataSource,
                                       public UITableViewDelegate {
public:
    struct TableDescription {
        // The localisation key of the header's text; empty: the table has no header.
        std::string headerTextKey;
        // Rows size themselves from their cells with this estimate; 0: the table's fixed row height.
        double estimatedRowHeight { 0 };
    };

    // The pull's wait before its refresh, and the steps that fill the progress line meanwhile.
    static constexpr double kPullRefreshDelay = PullToRefresh::kRefreshDelay;
    static constexpr int kPullProgressSteps = PullToRefresh::kProgressSteps;

    BatteryTablePageViewController(PageDescription, TableDescription, std::shared_ptr<PageHost>);
    ~BatteryTablePageViewController() override;

    const std::shared_ptr<UITableView>& myTableView() const { return m_tableView; }
    const std::shared_ptr<UIRefreshControl>& refreshControl() const { return m_refreshControl; }
    const std::shared_ptr<UIView>& headerView() const { return m_headerView; }
    const std::shared_ptr<UILabel>& headerLabel() const { return m_headerLabel; }
    const std::shared_ptr<NSLayoutConstraint>& leftHeaderConstraint() const { return m_leftHeaderConstraint; }
    const std::shared_ptr<NSLayoutConstraint>& rightHeaderConstraint() const { return m_rightHeaderConstraint; }
    const std::shared_ptr<NSLayoutConstraint>& headerLabelWidthConstant() const { return m_headerLabelWidthConstant; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;

    // Builds headerView and headerLabel and makes them the table's header.
    void createHeader();
    // Resizes the header view to its text; `margin` is the total horizontal margin in points.
    void sizeHeaderToFit(double margin);
    // A new header and a reload, after the system text size changed.
    void didChangePreferredContentSize() override;

    // The refresh control's action: the refresh 0.5 s later, and the progress line filling meanwhile.
    void manualRefreshOfData();
    // Hands a full refresh to the main queue (also when called there): a reading, the rows built
    // again, the table reloaded, the pull ended, the bar's colours and the "view_item" event.
    void refreshData();

    // One section; headers and footers of no visible height.
    long numberOfSectionsInTableView(UITableView&) override { return 1; }
    std::optional<double> heightForHeaderInSection(UITableView&, long) override { return CGFLOAT_MIN; }
    std::optional<double> heightForFooterInSection(UITableView&, long) override { return CGFLOAT_MIN; }
    void willDisplayCell(UITableView&, UITableViewCell&, const NSIndexPath&) override;

protected:
    // Rebuilds the page's rows from the present figures; pages without rows of their own keep none.
    virtual void createArray() { }
    // The header's horizontal inset: the left edge of the view's readable content.
    virtual double headerMargin() const;

    // The explanation of a tapped row: an alert with the title, the message and one "Back" action
    // that only closes it, then "view_item" with `itemName` and one event for the follow prompt.
    void presentExplanation(const std::string& title, const std::string& message, UIAlertActionStyle backStyle,
        const std::string& itemName);

    // Whether a reused cell already shows a row: its title and its value as they are to read. The
    // table hands a cell to whichever row needs one, so a cell moved to another row (rows came or went
    // above it) may show the same value under the other row's title; the title counts too.
    static bool cellShows(
        const UILabel& titleLabel, const UILabel& valueLabel, const std::string& title, const std::string& value);
    // Marks a cell after its configuration: tag 1 flashes it when shown. A fresh cell never flashes.
    static void markChange(UITableViewCell&, bool changed, bool fresh);

private:
    void setUpTableView();

    TableDescription m_table;
    std::shared_ptr<UITableView> m_tableView;
    std::shared_ptr<UIRefreshControl> m_refreshControl;
    std::shared_ptr<UIView> m_headerView;
    std::shared_ptr<UILabel> m_headerLabel;
    std::shared_ptr<NSLayoutConstraint> m_leftHeaderConstraint;
    std::shared_ptr<NSLayoutConstraint> m_rightHeaderConstraint;
    std::shared_ptr<NSLayoutConstraint> m_headerLabelWidthConstant;
    std::vector<std::shared_ptr<NSLayoutConstraint>> m_edgeConstraints;
    PullToRefresh m_pull;
};
