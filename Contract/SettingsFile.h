#pragma once

// The settings file: a dictionary of numbers and booleans that the settings pane writes whole and
// atomically, the tweak reads at every start and on SettingsChangedNotification, and the app reads at
// start-up. The pane completes it with the defaults below; a reader takes a missing key as its default.
//
//     platform::Value settings = platform::readDictionary(kSettingsFilePath).value_or(...);
//     int32_t unit = settings.contains(SettingsKey::iUnit) ? ... : settingsDefault(SettingsKey::iUnit).intValue();

#include <Base/Value.h>

#include <string_view>
#include <vector>

inline constexpr char kSettingsFilePath[] = "/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist";

namespace SettingsKey {

inline constexpr char enabled[] = "enabled";
inline constexpr char statusType[] = "statusType";
inline constexpr char statusType2[] = "statusType2";
inline constexpr char statusType21[] = "statusType21";
inline constexpr char statusType22[] = "statusType22";
inline constexpr char showChargingIndicator[] = "showChargingIndicator";
inline constexpr char hideBatterySymbol[] = "hideBatterySymbol";
inline constexpr char hideBatterySymbol2[] = "hideBatterySymbol2";
inline constexpr char iUnit[] = "iUnit";
inline constexpr char xAverage[] = "xAverage";
// Read by the app alone; the pane writes it only when the owner switches it.
inline constexpr char adDisabled[] = "adDisabled";

}

struct SettingsDefault {
    const char* key;
    platform::Value value;
};

// The keys the pane completes at every opening, in that order, with the values it writes for the
// missing ones: booleans for the switches, numbers for the choices. `iUnit` follows the current
// locale: 1 (Celsius) where it uses the metric system, else 2.
std::vector<SettingsDefault> settingsDefaults();
// The default of one key; null for a key without one (a missing `adDisabled` reads as NO).
platform::Value settingsDefault(std::string_view key);
