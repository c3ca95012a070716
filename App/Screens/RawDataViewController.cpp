#include "RawDataViewController.h"

#include "Statistics1Cell.h"
#include "Statistics2Cell.h"
#include "StripedProgressBarColorProgress.h"

#include <Engine/BatteryDataManager.h>
#include <Engine/StringUtilities.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSUserDefaults.h>
#include <Foundation/StringCase.h>

#include <algorithm>

namespace {

constexpr char kBarCellIdentifier[] = "RawDataCell1";
constexpr char kValueCellIdentifier[] = "RawDataCell2";

// In place of a charge the system does not know.
constexpr char kUnknownCharge[] = "\u2013";

// From this temperature (degrees Celsius) the value shows in orange.
constexpr double kWarmTemperature = 35;

bool stripesStandStill() { return NSUserDefaults::standardUserDefaults()->boolForKey(AnimateSettingsKey); }

// The health in percent of the design capacity as the capacity row shows it: capped at 100, also
// where a design capacity of 0 makes the division infinite.
double capacityPercentage(const BatteryDataManager& manager)
{
    return std::min(manager.maxCapacity() / double(manager.designCapacity()) * 100, 100.0);
}

// The charge against the full-charge capacity. The system reports a level of -1 while it does not know
// the charge: the row says so rather than showing a negative charge, and its bar stays empty.
std::string chargeText(const BatteryDataManager& manager)
{
    if (manager.batteryLevel() < 0)
        return platform::stringWithFormat("%s/%.0f mAh", kUnknownCharge, manager.maxCapacity());
    return platform::stringWithFormat(
        "%.0f/%.0f mAh (%.0f%%)", manager.levelCapacity(), manager.maxCapacity(), manager.batteryLevel());
}

using platform::FlatColorName;

// The bars' colour scales: red from 80 % of the way down for the charge, already from 30 % for the
// capacity, whose useful range is narrow. Passed as the single-precision values they are.
constexpr float kCapacityBarMin = 0.7f;

// When a row shows: its figure is present.
bool shownAlways(const BatteryDataManager&) { return true; }
bool hasFullChargeCapacity(const BatteryDataManager& m) { return m.maxCapacity() != 0; }
bool hasVoltage(const BatteryDataManager& m) { return m.voltage() >= 1; }
bool hasCycleCount(const BatteryDataManager& m) { return m.cycleCount() >= 1; }
bool hasTemperature(const BatteryDataManager& m) { return m.temperature() != 0; }
bool hasCurrent(const BatteryDataManager& m) { return m.instantAmperage() != 0; }
bool hasChargerState(const BatteryDataManager& m) { return m.chargingStatus() != "Inactive"; }
bool hasChargerCurrent(const BatteryDataManager& m) { return m.amperage() != 0; }

// The values the page formats itself, their colours and the bars.
std::string capacityText(const BatteryDataManager& m)
{
    return platform::stringWithFormat(
        "%.0f/%i mAh (%.0f%%)", m.maxCapacity(), m.designCapacity(), capacityPercentage(m));
}
std::string currentText(const BatteryDataManager& m)
{
    return platform::stringWithFormat("%i mA", m.instantAmperage());
}
FlatColorName temperatureColor(const BatteryDataManager& m)
{
    return m.temperature() >= kWarmTemperature ? FlatColorName::Orange : FlatColorName::Green;
}
FlatColorName currentColor(const BatteryDataManager& m)
{
    return m.instantAmperage() < 0 ? FlatColorName::Red : FlatColorName::Green;
}
double chargePercentage(const BatteryDataManager& m) { return std::max(m.batteryLevel(), 0.0); }

// The page's rows, in display order: identifier, cell type, title and message keys, the current's
// title while discharging (a tap explains the charging current whatever the sign), when it shows,
// value (none: the manager's displayTexts), colour (none: grey), bar and the bar's colour scale.
const RawDataRowKind s_rows[] = {
    { RawDataChargeRowID, "1", "batteryCharge", "msgBatteryCharge", {}, shownAlways, chargeText, {}, chargePercentage,
        kChargeBarMin },
    { RawDataCapacityRowID, "1", "capacity", "msgCapacity", {}, hasFullChargeCapacity, capacityText, {},
        capacityPercentage, kCapacityBarMin },
    { RawDataVoltageRowID, "2", "voltage", "msgVoltage", {}, hasVoltage, {}, {}, {}, 0 },
    { RawDataCycleCountRowID, "2", "cycleCount", "msgCycleCount", {}, hasCycleCount, {}, {}, {}, 0 },
    { RawDataTemperatureRowID, "2", "batteryTemp", "msgBatteryTemp", {}, hasTemperature, {}, temperatureColor, {}, 0 },
    { RawDataCurrentRowID, "2", "chargingCurrent", "msgChargingCurrent", "dischargeCurrent", hasCurrent, currentText,
        currentColor, {}, 0 },
    { RawDataChargingStateRowID, "2", "chargingState", "msgChargingState", {}, hasChargerState, {}, {}, {}, 0 },
    { RawDataChargerCurrentRowID, "2", "chargerCurrent", "msgChargerCurrent", {}, hasChargerCurrent, {}, {}, {}, 0 },
};

const RawDataRowKind* rawDataRowKind(const std::string& id)
{
    for (auto& kind : s_rows) {
        if (id == kind.id)
            return &kind;
    }
    return nullptr;
}

std::string shownTitle(const RawDataRowKind& kind, const BatteryDataManager& manager)
{
    bool discharging = kind.dischargingTitleKey && manager.instantAmperage() < 0;
    return platform::uppercaseString(localized(discharging ? kind.dischargingTitleKey : kind.titleKey));
}

}

RawDataViewController::RawDataViewController(std::shared_ptr<PageHost> host)
    : BatteryTablePageViewController({ BatteryPageRawData, NSIndexPath::indexPathForRow(2, 0), "RawData", true },
        { .headerTextKey = "RawDataDescription", .estimatedRowHeight = 150 }, std::move(host))
{
}

void RawDataViewController::viewDidLoad()
{
    m_animateSettings = !stripesStandStill();
    BatteryTablePageViewController::viewDidLoad();
}

void RawDataViewController::viewWillAppear(bool animated)
{
    BatteryTablePageViewController::viewWillAppear(animated);
    observeBatteryDataRefreshed();
    highlightOwnMenuItem();
    storeLastView();
    // The refresh also applies the health colours to the bar.
    refreshData();
    maybeShowInterstitial();
    logSelectContent();
}

std::span<const RawDataRowKind> RawDataViewController::rows() { return s_rows; }

void RawDataViewController::createArray()
{
    m_batteryStatsArray.clear();
    auto manager = BatteryDataManager::sharedInstance();
    for (const auto& kind : s_rows) {
        if (kind.shown(*manager))
            m_batteryStatsArray.push_back({ kind.cellType, kind.id });
    }
}

// MARK: - Cells

std::shared_ptr<UITableViewCell> RawDataViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= long(m_batteryStatsArray.size()))
        return nullptr;
    auto* kind = rawDataRowKind(m_batteryStatsArray[size_t(indexPath.row)].dataType);
    if (!kind)
        return nullptr;
    std::shared_ptr<UITableViewCell> cell;
    if (kind->barPercentage)
        cell = barCell(table, *kind);
    else
        cell = valueCell(table, *kind);
    cell->setNeedsUpdateConstraints();
    cell->updateConstraintsIfNeeded();
    return cell;
}

std::shared_ptr<Statistics1Cell> RawDataViewController::barCell(UITableView& table, const RawDataRowKind& kind)
{
    auto cell = std::dynamic_pointer_cast<Statistics1Cell>(table.dequeueReusableCellWithIdentifier(kBarCellIdentifier));
    if (!cell)
        cell = std::make_shared<Statistics1Cell>(UITableViewCellStyle::Value1, kBarCellIdentifier);
    cell->updateFontSizes();
    bool fresh = cell->topLeftLabel()->text().empty();

    auto manager = BatteryDataManager::sharedInstance();
    double percentage = kind.barPercentage(*manager);
    std::string value = kind.value(*manager);
    std::string rowTitle = shownTitle(kind, *manager);

    // A cell that shows this row with the same bar is left alone and does not flash.
    bool unchanged = cellShows(*cell->topLeftLabel(), *cell->topRightLabel(), rowTitle, value)
        && platform::stringWithFormat("%.2f", double(cell->progressView()->progress() * 100))
            == platform::stringWithFormat("%.2f", percentage);
    if (!unchanged) {
        cell->topLeftLabel()->setText(rowTitle);
        cell->topRightLabel()->setText(value);
        setColoredProgress(*cell->progressView(), float(percentage / 100), kind.barMinimum);
    }
    markChange(*cell, !unchanged, fresh);

    m_animateSettings = !stripesStandStill();
    cell->progressView()->setStripesAnimated(m_animateSettings);
    return cell;
}

std::shared_ptr<Statistics2Cell> RawDataViewController::valueCell(UITableView& table, const RawDataRowKind& kind)
{
    auto cell
        = std::dynamic_pointer_cast<Statistics2Cell>(table.dequeueReusableCellWithIdentifier(kValueCellIdentifier));
    if (!cell)
        cell = std::make_shared<Statistics2Cell>(UITableViewCellStyle::Value1, kValueCellIdentifier);
    cell->updateFontSizes();
    bool fresh = cell->topLeftLabel()->text().empty();

    auto manager = BatteryDataManager::sharedInstance();
    std::string value = kind.value ? kind.value(*manager) : manager->displayTexts()[kind.id].stringValue();
    std::string rowTitle = shownTitle(kind, *manager);

    bool unchanged = cellShows(*cell->topLeftLabel(), *cell->topRightLabel(), rowTitle, value);
    if (!unchanged) {
        cell->topLeftLabel()->setText(rowTitle);
        cell->topRightLabel()->setText(value);
        // The rows without a colour of their own show the cell's grey, also in a cell that showed
        // the temperature or the current before.
        cell->topRightLabel()->setTextColor(
            platform::flatColor(kind.valueColor ? kind.valueColor(*manager) : FlatColorName::Grey));
    }
    markChange(*cell, !unchanged, fresh);
    return cell;
}

// MARK: - Explanation

void RawDataViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath)
{
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= long(m_batteryStatsArray.size()))
        return;
    auto* kind = rawDataRowKind(m_batteryStatsArray[size_t(indexPath.row)].dataType);
    if (!kind)
        return;
    presentExplanation(
        localized(kind->titleKey), localized(kind->messageKey), UIAlertActionStyle::Default, "Raw Data Cell Tap");
}
