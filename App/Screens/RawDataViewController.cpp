#include "RawDataViewController.h"

#include "Statistics1Cell.h"
#include "Statistics2Cell.h"
#include "StripedProgressBarColorProgress.h"

#include <Engine/BatteryDataManager.h>
#include <Engine/StringUtilities.h>
#include <FlatColors/FlatColors.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSUserDefaults.h>
#include <Foundation/StringCase.h>

#include <algorithm>
#include <cctype>

namespace {

// Title keys, kept encoded.
constexpr char kBatteryChargeKey[] = "YmF0dGVyeUNoYXJnZQ==";
constexpr char kVoltageTitleKey[] = "dm9sdGFnZQ==";
constexpr char kBatteryTempKey[] = "YmF0dGVyeVRlbXA=";
constexpr char kDischargeCurrentKey[] = "ZGlzY2hhcmdlQ3VycmVudA==";
constexpr char kChargingCurrentKey[] = "Y2hhcmdpbmdDdXJyZW50";
constexpr char kChargingStateKey[] = "Y2hhcmdpbmdTdGF0ZQ==";
constexpr char kChargerCurrentKey[] = "Y2hhcmdlckN1cnJlbnQ=";

constexpr char kBarCellIdentifier[] = "RawDataCell1";
constexpr char kValueCellIdentifier[] = "RawDataCell2";

// The bars' colour scales: red from 80 % of the way down for the charge, already from 30 % for the
// capacity, whose useful range is narrow. Passed as the single-precision values they are.
constexpr float kCapacityBarMin = 0.7f;

// In place of a charge the system does not know.
constexpr char kUnknownCharge[] = "\u2013";

// From this temperature (degrees Celsius) the value shows in orange.
constexpr double kWarmTemperature = 35;

struct Candidate {
    const char* dataType;
    const char* cellType;
    bool (*shown)(const BatteryDataManager&);
};

// Every row the page can show, in display order, with the figure that must be present for it.
const Candidate s_candidates[] = {
    { RawDataChargeRowID, "1", [](const BatteryDataManager&) { return true; } },
    { RawDataCapacityRowID, "1", [](const BatteryDataManager& m) { return m.maxCapacity() != 0; } },
    { RawDataVoltageRowID, "2", [](const BatteryDataManager& m) { return m.voltage() >= 1; } },
    { RawDataCycleCountRowID, "2", [](const BatteryDataManager& m) { return m.cycleCount() >= 1; } },
    { RawDataTemperatureRowID, "2", [](const BatteryDataManager& m) { return m.temperature() != 0; } },
    { RawDataCurrentRowID, "2", [](const BatteryDataManager& m) { return m.instantAmperage() != 0; } },
    { RawDataChargingStateRowID, "2", [](const BatteryDataManager& m) { return m.chargingStatus() != "Inactive"; } },
    { RawDataChargerCurrentRowID, "2", [](const BatteryDataManager& m) { return m.amperage() != 0; } },
};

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

void RawDataViewController::createArray()
{
    m_batteryStatsArray.clear();
    auto manager = BatteryDataManager::sharedInstance();
    for (const auto& candidate : s_candidates) {
        if (candidate.shown(*manager))
            m_batteryStatsArray.push_back({ candidate.cellType, candidate.dataType });
    }
}

std::string RawDataViewController::titleKey(const std::string& dataType)
{
    if (dataType == RawDataChargeRowID)
        return base64Decoded(kBatteryChargeKey);
    if (dataType == RawDataCapacityRowID)
        return base64Decoded(kCapacityTitleKey);
    if (dataType == RawDataVoltageRowID)
        return base64Decoded(kVoltageTitleKey);
    if (dataType == RawDataCycleCountRowID)
        return base64Decoded(kCycleCountTitleKey);
    if (dataType == RawDataTemperatureRowID)
        return base64Decoded(kBatteryTempKey);
    if (dataType == RawDataCurrentRowID)
        return base64Decoded(
            BatteryDataManager::sharedInstance()->instantAmperage() < 0 ? kDischargeCurrentKey : kChargingCurrentKey);
    if (dataType == RawDataChargingStateRowID)
        return base64Decoded(kChargingStateKey);
    if (dataType == RawDataChargerCurrentRowID)
        return base64Decoded(kChargerCurrentKey);
    return {};
}

std::string RawDataViewController::messageKey(const std::string& dataType)
{
    std::string key = dataType == RawDataCurrentRowID ? base64Decoded(kChargingCurrentKey) : titleKey(dataType);
    if (!key.empty())
        key[0] = char(std::toupper(static_cast<unsigned char>(key[0])));
    return "msg" + key;
}

// MARK: - Cells

std::shared_ptr<UITableViewCell> RawDataViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= long(m_batteryStatsArray.size()))
        return nullptr;
    const RawDataRow& row = m_batteryStatsArray[size_t(indexPath.row)];
    std::shared_ptr<UITableViewCell> cell;
    if (row.cellType == "1")
        cell = barCell(table, row);
    else
        cell = valueCell(table, row);
    cell->setNeedsUpdateConstraints();
    cell->updateConstraintsIfNeeded();
    return cell;
}

std::shared_ptr<Statistics1Cell> RawDataViewController::barCell(UITableView& table, const RawDataRow& row)
{
    auto cell = std::dynamic_pointer_cast<Statistics1Cell>(table.dequeueReusableCellWithIdentifier(kBarCellIdentifier));
    if (!cell)
        cell = std::make_shared<Statistics1Cell>(UITableViewCellStyle::Value1, kBarCellIdentifier);
    cell->updateFontSizes();
    bool fresh = cell->topLeftLabel()->text().empty();

    auto manager = BatteryDataManager::sharedInstance();
    bool charge = row.dataType == RawDataChargeRowID;
    double percentage = charge ? std::max(manager->batteryLevel(), 0.0) : capacityPercentage(*manager);
    std::string value = charge ? chargeText(*manager)
                               : platform::stringWithFormat("%.0f/%i mAh (%.0f%%)", manager->maxCapacity(),
                                   manager->designCapacity(), percentage);
    std::string title = platform::uppercaseString(localized(titleKey(row.dataType)));

    // A cell that shows this row with the same bar is left alone and does not flash.
    bool unchanged = cellShows(*cell->topLeftLabel(), *cell->topRightLabel(), title, value)
        && platform::stringWithFormat("%.2f", double(cell->progressView()->progress() * 100))
            == platform::stringWithFormat("%.2f", percentage);
    if (!unchanged) {
        cell->topLeftLabel()->setText(title);
        cell->topRightLabel()->setText(value);
        setColoredProgress(*cell->progressView(), float(percentage / 100), charge ? kChargeBarMin : kCapacityBarMin);
    }
    markChange(*cell, !unchanged, fresh);

    m_animateSettings = !stripesStandStill();
    cell->progressView()->setStripesAnimated(m_animateSettings);
    return cell;
}

std::shared_ptr<Statistics2Cell> RawDataViewController::valueCell(UITableView& table, const RawDataRow& row)
{
    auto cell
        = std::dynamic_pointer_cast<Statistics2Cell>(table.dequeueReusableCellWithIdentifier(kValueCellIdentifier));
    if (!cell)
        cell = std::make_shared<Statistics2Cell>(UITableViewCellStyle::Value1, kValueCellIdentifier);
    cell->updateFontSizes();
    bool fresh = cell->topLeftLabel()->text().empty();

    auto manager = BatteryDataManager::sharedInstance();
    bool current = row.dataType == RawDataCurrentRowID;
    std::string value = current ? platform::stringWithFormat("%i mA", manager->instantAmperage())
                                : manager->displayTexts()[row.dataType].stringValue();
    std::string title = platform::uppercaseString(localized(titleKey(row.dataType)));

    bool unchanged = cellShows(*cell->topLeftLabel(), *cell->topRightLabel(), title, value);
    if (!unchanged) {
        using platform::FlatColorName;
        cell->topLeftLabel()->setText(title);
        cell->topRightLabel()->setText(value);
        if (row.dataType == RawDataTemperatureRowID)
            cell->topRightLabel()->setTextColor(platform::flatColor(
                manager->temperature() >= kWarmTemperature ? FlatColorName::Orange : FlatColorName::Green));
        else if (current)
            cell->topRightLabel()->setTextColor(
                platform::flatColor(manager->instantAmperage() < 0 ? FlatColorName::Red : FlatColorName::Green));
        else
            // The rows without a colour of their own show the cell's grey, also in a cell that showed
            // the temperature or the current before.
            cell->topRightLabel()->setTextColor(platform::flatColor(FlatColorName::Grey));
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
    const std::string& dataType = m_batteryStatsArray[size_t(indexPath.row)].dataType;
    std::string key = dataType == RawDataCurrentRowID ? base64Decoded(kChargingCurrentKey) : titleKey(dataType);
    presentExplanation(
        localized(key), localized(messageKey(dataType)), UIAlertActionStyle::Default, "Raw Data Cell Tap");
}
