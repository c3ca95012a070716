#pragma once

// Page 4 of the page container, the history page: one entry a day of the history file, newest first,
// each with the day's mean full-charge capacity against the design capacity, the health and the cycle
// count. Every appearance, pull and deletion reloads the list through the main queue, after a battery
// reading of its own (which may merge today's record first). The bar's right button offers the export
// (a mail with the history as an attachment) and the deletion of the whole history.
//
// The list is either one section a day (one row each) or, without a history file, the "no data" state:
// `historyData` holds the marker {"nodata": "nodata"} and one section without rows.

#include "BatteryPageBaseViewController.h"
#include "PullToRefresh.h"

#include <Base/Value.h>
#include <MessageUI/MFMailComposeViewController.h>
#include <UIKit/UIAlertAction.h>
#include <UIKit/UITableView.h>

#include <string>
#include <vector>

class UIRefreshControl;

class HistoryViewController : public BatteryPageBaseViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate,
                              public MFMailComposeViewControllerDelegate {
public:
    explicit HistoryViewController(std::shared_ptr<PageHost> = PageHost::detached());
    ~HistoryViewController() override;

    const std::shared_ptr<UITableView>& myTableView() const { return m_tableView; }
    // Re-keyed day (seconds since the reference date, "%.0f") to its record, or the "no data" marker.
    const platform::Value& historyData() const { return m_historyData; }
    const std::vector<std::string>& sectionTitles() const { return m_sectionTitles; }
    // The keys of historyData, newest first.
    const std::vector<std::string>& sortedKeys() const { return m_sortedKeys; }
    const std::shared_ptr<UIRefreshControl>& refreshControl() const { return m_refreshControl; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void didChangePreferredContentSize() override;

    // The refresh control's action: the reload 0.5 s later, the progress line filling meanwhile.
    void manualRefreshOfData();
    // Queues the reload on the main queue when the view is loaded.
    void populateData();
    // The right bar button: the actions menu, or without history the warning banner.
    void showActions();
    void exportData();
    void confirmDelete();
    void noDataNotification();
    void deleteData();

    void mailComposeController(MFMailComposeViewController&, MFMailComposeResult, const std::string& error) override;

    long numberOfSectionsInTableView(UITableView&) override;
    long numberOfRowsInSection(UITableView&, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) override;
    std::optional<double> heightForHeaderInSection(UITableView&, long) override;
    std::optional<double> heightForFooterInSection(UITableView&, long) override;
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath&) override;

    // The text of the right label for a day's record.
    static std::string capacityText(const platform::Value& record);

private:
    void setUpTableView();
    void reload();
    bool hasNoData() const;
    void presentBackAlert(const std::string& titleKey, const std::string& messageKey, UIAlertActionStyle);

    std::shared_ptr<UITableView> m_tableView;
    platform::Value m_historyData { platform::Dictionary {} };
    std::vector<std::string> m_sectionTitles;
    std::vector<std::string> m_sortedKeys;
    std::shared_ptr<UIRefreshControl> m_refreshControl;
    std::vector<std::shared_ptr<NSLayoutConstraint>> m_edgeConstraints;
    PullToRefresh m_pull;
};
