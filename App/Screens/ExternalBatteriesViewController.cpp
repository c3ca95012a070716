/*
 * Shows the shared battery manager's accessories as table rows: one Statistics1Cell per accessory
 * with its name, its charge in percent and a coloured bar. When the list is null or empty it shows
 * a single Statistics2Cell with a localized notice instead. The row count and the cells both go
 * through the same accessories() helper, so they agree on which case applies. A data refresh
 * reloads the table whether the page is showing or not.
 */
#include "ExternalBatteriesViewController.h"

#include "Statistics1Cell.h"
#include "Statistics2Cell.h"
#include "StripedProgressBarColorProgress.h"

#include <Base/Value.h>
#include <Engine/BatteryDataManager.h>
#include <Engine/StringUtilities.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>

namespace {

constexpr char kAccessoryCellIdentifier[] = "ExtBatCell1";
constexpr char kNoneCellIdentifier[] = "ExtBatCell2";
constexpr char kNoExtBatFoundKey[] = "Tm9FeHRCYXRGb3VuZA==";

// Null stands for both a missing and an empty list, so callers handle the two as one case.
const std::vector<AccessoryInfo>* accessories()
{
    auto& list = BatteryDataManager::sharedInstance()->accessories();
    return list && !list->empty() ? &*list : nullptr;
}

}

ExternalBatteriesViewController::ExternalBatteriesViewController(std::shared_ptr<PageHost> host)
    : BatteryTablePageViewController(
        { BatteryPageExternalBatteries, NSIndexPath::indexPathForRow(5, 0), "ExternalBatteries", true },
        { .headerTextKey = {}, .estimatedRowHeight = 150 }, std::move(host))
{
}

void ExternalBatteriesViewController::viewWillAppear(bool animated)
{
    BatteryTablePageViewController::viewWillAppear(animated);
    applyThemeToOwnNavigationBar();
    observeBatteryDataRefreshed();
    highlightOwnMenuItem();
    storeLastView();
    maybeShowInterstitial();
    logSelectContent();
}

void ExternalBatteriesViewController::batteryDataRefreshedWhileHidden()
{
    if (myTableView())
        myTableView()->reloadData();
}

long ExternalBatteriesViewController::numberOfRowsInSection(UITableView&, long)
{
    auto* list = accessories();
    // With no accessories there is still one row, the notice.
    return list ? long(list->size()) : 1;
}

std::shared_ptr<UITableViewCell> ExternalBatteriesViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath)
{
    auto* list = accessories();
    if (!list) {
        auto cell
            = std::dynamic_pointer_cast<Statistics2Cell>(table.dequeueReusableCellWithIdentifier(kNoneCellIdentifier));
        if (!cell)
            cell = std::make_shared<Statistics2Cell>(UITableViewCellStyle::Value1, kNoneCellIdentifier);
        cell->topLeftLabel()->setText(
            NSBundle::mainBundle()->localizedStringForKey(base64Decoded(kNoExtBatFoundKey), ""));
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->updateFontSizes();
        cell->setNeedsUpdateConstraints();
        cell->updateConstraintsIfNeeded();
        return cell;
    }
    // A row index outside the list gets no cell.
    if (indexPath.row < 0 || indexPath.row >= long(list->size()))
        return nullptr;
    const AccessoryInfo& accessory = (*list)[size_t(indexPath.row)];
    auto cell
        = std::dynamic_pointer_cast<Statistics1Cell>(table.dequeueReusableCellWithIdentifier(kAccessoryCellIdentifier));
    if (!cell)
        cell = std::make_shared<Statistics1Cell>(UITableViewCellStyle::Value1, kAccessoryCellIdentifier);
    cell->topLeftLabel()->setText(accessory.name);
    // A charge that is not a number reads as 0: an empty red bar rather than a guess.
    double charge = platform::doubleValueOfString(accessory.charge);
    cell->topRightLabel()->setText(platform::localizedStringWithFormat("%.0f%%", charge));
    // The bar takes a fraction, so a charge of 45 becomes 0.45, and kChargeBarMin is passed along
    // with it.
    setColoredProgress(*cell->progressView(), float(charge / 100), kChargeBarMin);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->updateFontSizes();
    // Constraints are updated at once, so the cell that is returned already reflects the fonts
    // just set.
    cell->setNeedsUpdateConstraints();
    cell->updateConstraintsIfNeeded();
    return cell;
}
