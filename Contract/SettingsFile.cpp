/*
 * Supplies the settings file's defaults. settingsDefault answers one key by comparing it with the
 * SettingsKey names. settingsDefaults walks the fixed key order below and pairs each key with that
 * same answer, so the list and the single lookup never disagree.
 */
#include "SettingsFile.h"

#include "StatusItems.h"

#include <Foundation/NSLocale.h>

namespace {

// The order in which the pane completes the file.
constexpr const char* kCompletedKeys[] = {
    SettingsKey::enabled,
    SettingsKey::statusType,
    SettingsKey::statusType2,
    SettingsKey::statusType21,
    SettingsKey::statusType22,
    SettingsKey::showChargingIndicator,
    SettingsKey::hideBatterySymbol,
    SettingsKey::hideBatterySymbol2,
    SettingsKey::iUnit,
    SettingsKey::xAverage,
};

}

platform::Value settingsDefault(std::string_view key)
{
    using namespace SettingsKey;
    if (key == enabled || key == showChargingIndicator || key == hideBatterySymbol || key == hideBatterySymbol2)
        return false;
    // By default the status bar shows one item, the percentage.
    if (key == statusType || key == statusType21)
        return StatusItemPercent;
    if (key == statusType2 || key == statusType22)
        return StatusItemNone;
    if (key == xAverage)
        return AverageWindowShort;
    // Read from the current locale at each call, not kept: a metric locale gives 1, any other
    // gives 2.
    if (key == iUnit)
        return NSLocale::currentLocale()->usesMetricSystem() ? 1 : 2;
    // Any other key, adDisabled among them, has no default and gets a null value.
    return {};
}

std::vector<SettingsDefault> settingsDefaults()
{
    std::vector<SettingsDefault> defaults;
    for (const char* key : kCompletedKeys)
        defaults.push_back({ key, settingsDefault(key) });
    return defaults;
}
