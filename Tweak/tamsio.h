#pragma once

// The tweak's start-up: initialize decides from the process and the system version which methods of
// SpringBoard, the lock screen and the status bar it replaces or adds, and registers the tweak's
// Darwin notification observers. initPrefs reads the settings file into the settings globals.

#include <string>

namespace tamsio {

constexpr const char* kSettingsFile = "/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist";
constexpr const char* ArchivesFolder = "/private/var/mobile/Library/Tamsio/Archives/";
constexpr const char* OrganizerPreferencesFile
    = "/var/mobile/Library/Preferences/net.angelxwind.preferenceorganizer2.plist";
constexpr const char* kOrganizerLibrary = "/Library/MobileSubstrate/DynamicLibraries/PreferenceOrganizer.dylib";

constexpr const char* OpenSettingsPaneNotification = "com.kelvanoria.Tamsio";
constexpr const char* SettingsChangedNotification = "com.kelvanoria.TamsioSettings.preferences";
constexpr const char* RespringNotification = "com.kvr.tamsio/respring";

void initialize();
void initPrefs();
void openSettings();
void respringDevice();
void removeTempFiles();

// The running system is below `version`, compared part by part as numbers.
bool systemVersionBelow(const char* version);
std::string systemVersion();

}
