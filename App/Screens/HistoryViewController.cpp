/*
 * Runs the history page: a plain table with one section per day, newest first, each holding a
 * single HistoryCell. reload refreshes the battery data, reads the re-keyed history and rebuilds
 * m_historyData, m_sortedKeys and m_sectionTitles together, so the table indexes all three by
 * section. populateData defers reload to the main queue, and pull-to-refresh and every appearance
 * go through it. A missing history file is marked by a "nodata" entry and a single title with zero
 * rows. The actions menu mails a CSV export or deletes the history file under the history lock.
 */
#include "HistoryViewController.h"

#include "HistoryCell.h"
#include "HistoryDays.h"
#include "HistoryExport.h"

#include <BannerNotification/BannerNotificationView.h>
#include <Base/FileSystem.h>
#include <Base/NumericCompare.h>
#include <Engine/BatteryDataManager.h>
#include <Engine/StringUtilities.h>
#include <Engine/SystemVersion.h>
#include <FlatColors/FlatColors.h>
#include <Foundation/Dispatch.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSDateFormatter.h>
#include <Foundation/NSLocale.h>
#include <Foundation/NSNotificationCenter.h>
#include <Foundation/NSUserDefaults.h>
#include <Foundation/StringCase.h>
#include <NavigationBarProgress/NavigationBarProgress.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIBarButtonItem.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIImage.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UINavigationItem.h>
#include <UIKit/UIRefreshControl.h>

#include <algorithm>
#include <cmath>

namespace {

// "Measurements".
constexpr char kMeasurementsKey[] = "TWVhc3VyZW1lbnRz";

constexpr char kNoDataKey[] = "nodata";
constexpr char kCellIdentifier[] = "HistoryCell";
// Shown for a figure the record does not have.
constexpr char kNoValue[] = "–";

}

// Passes the page's identity to the base class: its page constant, side menu row 3 of section 0,
// and the title key "History".
HistoryViewController::HistoryViewController(std::shared_ptr<PageHost> host)
    : BatteryPageBaseViewController(
        { BatteryPageHistory, NSIndexPath::indexPathForRow(3, 0), "History", false }, std::move(host))
{
}

HistoryViewController::~HistoryViewController() = default;

void HistoryViewController::viewDidLoad()
{
    // The page number, the title and the menu button.
    BatteryPageBaseViewController::viewDidLoad();
    // Held weakly so the right bar button's closure does not keep the page alive.
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    observeTextSizeChanges();
    view()->setBackgroundColor(UIColor::groupTableViewBackgroundColor());

    navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::initWithImage(UIImage::imageNamed("3dots.png"), UIBarButtonItemStyle::Plain, [weakSelf] {
            if (auto self = std::static_pointer_cast<HistoryViewController>(weakSelf.lock()))
                self->showActions();
        }));
    // The history page drives no loading fraction, so the bar is switched to determinate.
    if (auto navigationController = this->navigationController())
        NavigationBarProgress::of(*navigationController)->setIndeterminate(false);

    setUpTableView();
}

void HistoryViewController::setUpTableView()
{
    // Starts empty with no section titles, so the table shows nothing until the first reload.
    m_historyData = platform::Value(platform::Dictionary {});
    m_tableView = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::Plain);
    m_tableView->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto self = std::static_pointer_cast<HistoryViewController>(shared_from_this());
    m_tableView->setDelegate(self);
    m_tableView->setDataSource(self);
    m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    m_tableView->setAllowsSelection(false);
    m_tableView->setBackgroundColor(platform::colorWithHexString("efeff4"));
    m_tableView->setRowHeight(UITableViewAutomaticDimension);
    m_tableView->setEstimatedRowHeight(44);
    view()->addSubview(m_tableView);

    std::weak_ptr<HistoryViewController> weakSelf = self;
    // Pulling the list down calls manualRefreshOfData, which in the end reloads via populateData.
    m_refreshControl = PullToRefresh::makeControl([weakSelf] {
        if (auto page = weakSelf.lock())
            page->manualRefreshOfData();
    });
    m_tableView->addSubview(m_refreshControl);
}

void HistoryViewController::viewWillAppear(bool animated)
{
    BatteryPageBaseViewController::viewWillAppear(animated);
    applyThemeToOwnNavigationBar();
    highlightOwnMenuItem();
    storeLastView();
    maybeShowInterstitial();
    logSelectContent();
    populateData();
}

void HistoryViewController::viewWillDisappear(bool animated)
{
    BatteryPageBaseViewController::viewWillDisappear(animated);
    // The page stops listening for the text size here for good; each appearance reloads the list with
    // the sizes of the moment instead.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    stopObservingTextSizeChanges();
}

void HistoryViewController::viewWillLayoutSubviews()
{
    BatteryPageBaseViewController::viewWillLayoutSubviews();
    if (!m_tableView)
        return;
    // The four edge constraints are made once; later passes only adjust the inset.
    if (m_edgeConstraints.empty()) {
        using A = NSLayoutAttribute;
        for (auto edge : { A::Top, A::Bottom, A::Leading, A::Trailing })
            m_edgeConstraints.push_back(NSLayoutConstraint::constraintWithItem(
                m_tableView.get(), edge, NSLayoutRelation::Equal, view().get(), edge, 1, 0));
        view()->addConstraints(m_edgeConstraints);
    }
    // A 50-point banner gives a bottom inset of 46 below 11.0 and 50 otherwise; no banner gives a
    // zero inset.
    double banner = pageHost().bannerHeight();
    if (banner == 0)
        m_tableView->setContentInset(UIEdgeInsetsZero);
    else
        m_tableView->setContentInset(UIEdgeInsetsMake(0, 0, banner - (systemVersionBelow("11.0") ? 4.0 : 0.0), 0));
}

// Reloading makes cellForRowAtIndexPath run again, and it reapplies the Dynamic Type fonts.
void HistoryViewController::didChangePreferredContentSize()
{
    if (m_tableView)
        m_tableView->reloadData();
}

// MARK: - Reload

void HistoryViewController::manualRefreshOfData()
{
    std::weak_ptr<HistoryViewController> weakSelf = std::static_pointer_cast<HistoryViewController>(shared_from_this());
    m_pull.pull(navigationController(), [weakSelf] {
        if (auto self = weakSelf.lock())
            self->populateData();
    });
}

void HistoryViewController::populateData()
{
    // Before the view loads there is no table. viewWillAppear calls this again once it exists.
    if (!isViewLoaded())
        return;
    std::weak_ptr<HistoryViewController> weakSelf = std::static_pointer_cast<HistoryViewController>(shared_from_this());
    // The reload runs on a later turn of the main queue, after the current event has finished.
    dispatch_async(dispatch_get_main_queue(), [weakSelf] {
        if (auto self = weakSelf.lock())
            self->reload();
    });
}

// Re-keyed history keys are digit strings from "%.0f", so the "nodata" marker cannot clash with a
// real day.
bool HistoryViewController::hasNoData() const { return m_historyData.contains(kNoDataKey); }

void HistoryViewController::reload()
{
    // The reading may merge today's record first, so the list includes it.
    BatteryDataManager::sharedInstance()->refreshBatteryData();
    m_historyData = platform::Value(platform::Dictionary {});

    auto history = readRekeyedHistory();
    // Only a missing file gives the no-data state. A file that is there but unreadable gives empty
    // days and so zero sections.
    if (history.missing) {
        m_historyData.set(kNoDataKey, kNoDataKey);
        m_sectionTitles = { localized("NoData") };
        m_sortedKeys.clear();
    } else {
        m_historyData = std::move(history.days);
        m_sectionTitles.clear();
        m_sortedKeys = sortedHistoryKeys(m_historyData);
        // Reverses the ascending order so the newest day comes first, for keys with the same
        // number of digits.
        std::reverse(m_sortedKeys.begin(), m_sortedKeys.end());

        NSDateFormatter formatter;
        // The template is localized, so field order and separators follow the current locale.
        formatter.setDateFormat(NSDateFormatter::dateFormatFromTemplate("EEEdMMMyyyy", *NSLocale::currentLocale()));
        std::string measurements = localized(base64Decoded(kMeasurementsKey));
        m_sectionTitles.reserve(m_sortedKeys.size());
        for (auto& key : m_sortedKeys) {
            std::string text = formatter.stringFromDate(historyKeyDate(key));
            int count = m_historyData[key][HistoryRecordKey::count].intValue();
            // A count of 1 shows just the date. Any other count, 0 included, appends it, for
            // example "(12 Measurements)" after the date.
            m_sectionTitles.push_back(count == 1
                    ? text
                    : platform::stringWithFormat("%s (%i %s)", text.c_str(), count, measurements.c_str()));
        }
    }

    if (m_tableView)
        m_tableView->reloadData();
    // Stops the pull-to-refresh spinner when this reload was started by a pull.
    if (m_refreshControl && m_refreshControl->isRefreshing())
        m_refreshControl->endRefreshing();
    // Clears any top inset left by the refresh control while keeping the banner's bottom inset.
    if (m_tableView) {
        UIEdgeInsets inset = m_tableView->contentInset();
        inset.top = 0;
        m_tableView->setContentInset(inset);
    }
}

// MARK: - Table

long HistoryViewController::numberOfSectionsInTableView(UITableView&) { return long(m_sectionTitles.size()); }

// In the no-data state there is one section, titled NoData, with no rows.
long HistoryViewController::numberOfRowsInSection(UITableView&, long) { return hasNoData() ? 0 : 1; }

// CGFLOAT_MIN rather than 0, because UIKit treats 0 as a request for the default header height.
std::optional<double> HistoryViewController::heightForHeaderInSection(UITableView&, long) { return CGFLOAT_MIN; }

std::optional<double> HistoryViewController::heightForFooterInSection(UITableView&, long)
{
    return systemVersionBelow("10.0") ? 5.0 : CGFLOAT_MIN;
}

void HistoryViewController::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath)
{
    tableView.deselectRowAtIndexPath(indexPath, true);
}

std::string HistoryViewController::capacityText(const platform::Value& record)
{
    double full = record[HistoryRecordKey::mC].doubleValue();
    const platform::Value* designText = record.find(HistoryRecordKey::dC);
    // The health is capped at 100: a full capacity of 2800 against a design of 2716 shows "100%",
    // while 2695 against 2716 shows "99%". A record of zeros gives 0/0, which is NaN.
    double health = std::min(full / record[HistoryRecordKey::dC].doubleValue() * 100, 100.0);
    // A record of zeros (or one whose capacities make no number) has no health to show.
    std::string healthText = std::isnan(health) ? kNoValue : platform::stringWithFormat("%.0f%%", health);
    // A design capacity stored as a string is shown as written; any other value is shown through
    // its description.
    std::string design = !designText ? std::string(kNoValue)
        : designText->isString()     ? designText->stringValue()
                                     : designText->description();
    // For example, "2695/2716 mAh (99%)".
    return platform::stringWithFormat("%.0f/%s mAh (%s)", full, design.c_str(), healthText.c_str());
}

std::shared_ptr<UITableViewCell> HistoryViewController::cellForRowAtIndexPath(
    UITableView& tableView, const NSIndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<HistoryCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell)
        cell = std::make_shared<HistoryCell>(UITableViewCellStyle::Value1, kCellIdentifier);
    size_t section = size_t(indexPath.section);
    // A section beyond the current keys or titles gets a blank cell rather than an out-of-range
    // read.
    if (section >= m_sortedKeys.size() || section >= m_sectionTitles.size())
        return cell;
    const platform::Value& record = m_historyData[m_sortedKeys[section]];

    cell->headerLabel()->setText(platform::uppercaseString(m_sectionTitles[section]));
    std::string left = platform::uppercaseString(localized(base64Decoded(kCapacityTitleKey)));
    std::string right = capacityText(record);
    // The cycle line is added to both labels only when the record has at least one cycle, so
    // captions and figures stay paired line by line.
    if (record[HistoryRecordKey::cy].intValue() >= 1) {
        left += "\n" + platform::uppercaseString(localized(base64Decoded(kCycleCountTitleKey)));
        right += "\n" + record[HistoryRecordKey::cy].stringValue();
    }
    cell->leftLabel()->setText(left);
    cell->rightLabel()->setText(right);
    cell->updateFontSizes();
    return cell;
}

// MARK: - Actions

void HistoryViewController::showActions()
{
    // With no history there is nothing to export or delete, so a warning banner appears for 5
    // seconds instead of the menu.
    if (hasNoData()) {
        BannerNotificationView::showNotificationInViewController(shared_from_this(), BannerNotificationType::Warning,
            localized("NoDataTitle"), localized("NoDataDescription"), 5.0, true);
        return;
    }
    std::weak_ptr<HistoryViewController> weakSelf = std::static_pointer_cast<HistoryViewController>(shared_from_this());
    auto alert = UIAlertController::alertControllerWithTitle(std::nullopt, std::nullopt, UIAlertControllerStyle::Alert);
    alert->addAction(
        UIAlertAction::actionWithTitle(localized("ExportData"), UIAlertActionStyle::Default, [weakSelf](auto&) {
            if (auto self = weakSelf.lock())
                self->exportData();
        }));
    alert->addAction(
        UIAlertAction::actionWithTitle(localized("DeleteData"), UIAlertActionStyle::Destructive, [weakSelf](auto&) {
            if (auto self = weakSelf.lock())
                self->confirmDelete();
        }));
    alert->addAction(UIAlertAction::actionWithTitle(localized("Cancel"), UIAlertActionStyle::Cancel, nullptr));
    presentViewController(alert, true);
}

void HistoryViewController::presentBackAlert(
    const std::string& titleKey, const std::string& messageKey, UIAlertActionStyle style)
{
    auto alert = UIAlertController::alertControllerWithTitle(
        localized(titleKey), localized(messageKey), UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle(localized("Back"), style, nullptr));
    presentViewController(alert, true);
}

void HistoryViewController::noDataNotification()
{
    presentBackAlert("NoDataTitle", "NoDataDescription", UIAlertActionStyle::Default);
}

void HistoryViewController::confirmDelete()
{
    std::weak_ptr<HistoryViewController> weakSelf = std::static_pointer_cast<HistoryViewController>(shared_from_this());
    auto alert = UIAlertController::alertControllerWithTitle(
        localized("ConfirmDeleteTitle"), localized("ConfirmDeleteDescription"), UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle(localized("Yes"), UIAlertActionStyle::Default, [weakSelf](auto&) {
        if (auto self = weakSelf.lock())
            self->deleteData();
    }));
    alert->addAction(UIAlertAction::actionWithTitle(localized("No"), UIAlertActionStyle::Default, nullptr));
    presentViewController(alert, true);
}

void HistoryViewController::deleteData()
{
    bool removed = false;
    {
        // A writer holds the lock from its read to its rename, and neither writer keeps a merge to
        // write later, so no reading taken before the deletion can write the deleted history back.
        // The page waits only briefly: a history it cannot have the lock of is not deleted, and the
        // owner is told so.
        HistoryFileLock lock(kHistoryLockWait);
        // The deletion counts only when the lock was obtained and the file removal succeeded.
        removed = !lock.busy() && platform::removeItem(kHistoryFilePath);
    }
    if (!removed) {
        presentBackAlert("Error", "ErrorDeleteDescription", UIAlertActionStyle::Default);
        return;
    }
    // Reloading now finds no file, so the page switches to the no-data state.
    populateData();
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(LastHistoryUpdateKey);
    logViewItem("Delete Raw Data");
}

// MARK: - Export

void HistoryViewController::exportData()
{
    // Reads the file afresh rather than using m_historyData, so the export matches what is stored
    // now.
    auto history = readRekeyedHistory();
    if (history.missing) {
        noDataNotification();
        return;
    }
    // The text is built before the mail check, but it is used only when mail can be sent.
    std::string text = historyExportText(history.days);

    if (!MFMailComposeViewController::canSendMail()) {
        presentBackAlert("NoMailAccountsTitle", "NoMailAccountsMessage", UIAlertActionStyle::Cancel);
        return;
    }
    auto composer = std::make_shared<MFMailComposeViewController>();
    // The composer reports back to mailComposeController, which dismisses it.
    composer->setMailComposeDelegate(this);
    composer->addAttachmentData(
        platform::Data(text.begin(), text.end()), kHistoryExportMimeType, kHistoryExportFileName);
    auto mail = historyExportMail();
    composer->setSubject(mail.subject);
    composer->setMessageBody(mail.body, false);
    NSTextAttributes titleAttributes;
    titleAttributes.foregroundColor = UIColor::blackColor();
    composer->navigationBar()->setTitleTextAttributes(titleAttributes);

    presentViewController(composer, true);
    logViewItem("Export Raw Data");
}

// Dismisses the composer whatever the result: sent, saved, cancelled or failed.
void HistoryViewController::mailComposeController(MFMailComposeViewController&, MFMailComposeResult, const std::string&)
{
    dismissViewControllerAnimated(true);
}
