/*
 * Lists, for each use the device model has a rated runtime for, how long the present charge lasts.
 * createArray filters the fixed use table by the manager's rated figures into m_runtimeArray. The
 * table callbacks read that array by row, look up the remaining minutes in the manager's
 * remainingRuntimes and format them by size. A cell is only rewritten when its title or duration
 * differs, and markChange learns both whether it changed and whether it was blank before.
 * viewWillAppear and batteryDataRefreshed both go through refreshData.
 */
#include "RuntimeViewController.h"

#include "IconImage.h"

#include <Engine/BatteryDataManager.h>
#include <Engine/StringUtilities.h>
#include <FlatColors/FlatColors.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSDateComponentsFormatter.h>
#include <Foundation/StringCase.h>
#include <UIKit/UIFont.h>

namespace {

constexpr char RuntimeCellIdentifier[] = "RuntimeCell";

// One candidate row: its key, the manager getter of its rated figure, and the icon with its colour
// and shade.
struct UseRow {
    const char* key;
    double (BatteryDataManager::*rated)() const;
    const char* icon;
    platform::FlatColorName color;
    platform::FlatShade shade;
};

// The uses in the order of the rows, each with the rated figure that must be above 0 for its row.
const std::vector<UseRow>& useRows()
{
    using platform::FlatColorName;
    using platform::FlatShade;
    // A function-local static, built once on the first call and shared by every controller.
    static const std::vector<UseRow> s_rows {
        { "gsmTalkTime", &BatteryDataManager::ratedGsmTalkTime, "ion-ios-telephone", FlatColorName::Brown,
            FlatShade::Light },
        { "umtsTalkTime", &BatteryDataManager::ratedUmtsTalkTime, "ion-ios-telephone", FlatColorName::Sand,
            FlatShade::Dark },
        { "umtsBrowsing", &BatteryDataManager::ratedUmtsBrowsing, "custom-3gBrowsing", FlatColorName::Blue,
            FlatShade::Light },
        { "lteBrowsing", &BatteryDataManager::ratedLteBrowsing, "custom-4gBrowsing", FlatColorName::Yellow,
            FlatShade::Dark },
        { "wifiBrowsing", &BatteryDataManager::ratedWifiBrowsing, "ion-wifi", FlatColorName::Grey, FlatShade::Dark },
        { "video", &BatteryDataManager::ratedVideo, "ion-social-youtube", FlatColorName::Red, FlatShade::Light },
        { "audio", &BatteryDataManager::ratedAudio, "ion-ios-musical-notes", FlatColorName::Orange, FlatShade::Light },
        { "standby", &BatteryDataManager::ratedStandby, "ion-power", FlatColorName::Green, FlatShade::Light },
    };
    return s_rows;
}

}

RuntimeViewController::RuntimeViewController(std::shared_ptr<PageHost> host)
    : BatteryTablePageViewController({ BatteryPageRuntime, NSIndexPath::indexPathForRow(1, 0), "runtime", true },
        { "runtimeDescription", 0 }, std::move(host))
{
}

void RuntimeViewController::viewWillAppear(bool animated)
{
    BatteryTablePageViewController::viewWillAppear(animated);
    applyThemeToOwnNavigationBar();
    observeBatteryDataRefreshed();
    highlightOwnMenuItem();
    storeLastView();
    refreshData();
    maybeShowInterstitial();
    logSelectContent();
}

void RuntimeViewController::batteryDataRefreshed() { refreshData(); }

void RuntimeViewController::createArray()
{
    // Rebuilt from scratch on each call, so a use whose rated figure drops to 0 disappears on the
    // next refresh.
    auto manager = BatteryDataManager::sharedInstance();
    m_runtimeArray.clear();
    for (auto& use : useRows()) {
        // Only the rated figure decides: a use the model has shows even when nothing of it is left.
        if ((*manager.*use.rated)() > 0)
            m_runtimeArray.push_back({ use.key, use.icon, platform::flatColor(use.color, use.shade) });
    }
}

// Picks the units by size: 45 s shows seconds only, 90 s minutes and seconds, 5400 s hours and
// minutes, and 90000 s falls to the last branch with days, hours and minutes; seconds are dropped
// from an hour up.
std::string RuntimeViewController::formattedStringFromTimeInterval(double seconds)
{
    NSDateComponentsFormatter formatter;
    formatter.setUnitsStyle(NSDateComponentsFormatterUnitsStyle::Abbreviated);
    if (seconds < 60)
        formatter.setAllowedUnits(NSCalendarUnitSecond);
    else if (seconds < 3600)
        formatter.setAllowedUnits(NSCalendarUnitMinute | NSCalendarUnitSecond);
    else if (seconds < 86400)
        formatter.setAllowedUnits(NSCalendarUnitHour | NSCalendarUnitMinute);
    else
        formatter.setAllowedUnits(NSCalendarUnitDay | NSCalendarUnitHour | NSCalendarUnitMinute);
    // A failed format gives an empty string rather than no value.
    return formatter.stringFromTimeInterval(seconds).value_or("");
}

long RuntimeViewController::numberOfRowsInSection(UITableView&, long) { return long(m_runtimeArray.size()); }

std::shared_ptr<UITableViewCell> RuntimeViewController::cellForRowAtIndexPath(
    UITableView& tableView, const NSIndexPath& indexPath)
{
    auto cell = tableView.dequeueReusableCellWithIdentifier(RuntimeCellIdentifier);
    // Read before a cell is made: a new cell, or one whose duration is empty, counts as fresh for
    // markChange.
    bool fresh = !cell || cell->detailTextLabel()->text().empty();
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1, RuntimeCellIdentifier);
        cell->textLabel()->setAdjustsFontSizeToFitWidth(true);
        cell->detailTextLabel()->setAdjustsFontSizeToFitWidth(true);
    }
    // Fonts are set on every call, reused cells included, so a changed text size reaches them.
    cell->textLabel()->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleFootnote));
    cell->detailTextLabel()->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleSubheadline));
    // An out-of-range row still gets a cell back, left as it was.
    if (indexPath.row < 0 || indexPath.row >= long(m_runtimeArray.size()))
        return cell;

    const RuntimeRow& row = m_runtimeArray[size_t(indexPath.row)];
    // Remaining minutes as the manager writes them; a use it has no entry for lasts no time.
    double minutes = BatteryDataManager::sharedInstance()->remainingRuntimes()[row.text].doubleValue();
    // Minutes to seconds: 150 minutes become 9000 s, shown in hours and minutes.
    std::string duration = formattedStringFromTimeInterval(60 * minutes);
    std::string title = platform::uppercaseString(localized(row.text));
    // A cell that shows this use's duration keeps its title and icon and does not flash.
    bool changed = !cellShows(*cell->textLabel(), *cell->detailTextLabel(), title, duration);
    if (changed) {
        cell->textLabel()->setText(title);
        cell->detailTextLabel()->setText(duration);
        // Without an image the cell keeps its old icon. Template rendering lets the tint colour
        // the icon, and the Normal tint mode keeps that colour where the view would otherwise dim.
        if (auto image = iconImage(row.icon, kIconSize)) {
            cell->imageView()->setImage(image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate));
            cell->imageView()->setTintColor(row.color);
            cell->imageView()->setTintAdjustmentMode(UIViewTintAdjustmentMode::Normal);
        }
    }
    markChange(*cell, changed, fresh);
    return cell;
}

void RuntimeViewController::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath)
{
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= long(m_runtimeArray.size()))
        return;
    const std::string& use = m_runtimeArray[size_t(indexPath.row)].text;
    // The message key is the use key with msg in front, such as msgvideo.
    presentExplanation(localized(use), localized(platform::stringWithFormat("msg%s", use.c_str())),
        UIAlertActionStyle::Cancel, "Runtime Cell Tap");
}
