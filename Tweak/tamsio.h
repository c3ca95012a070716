#pragma once

// The tweak's start-up: initialize decides from the process and the system version which methods of
// SpringBoard, the lock screen and the status bar it replaces or adds, and registers the tweak's
// Darwin notification observers. initPrefs reads the settings file into the settings globals.

#include <DarwinNotifications.h>
#include <PackageLayout.h>
#include <SettingsFile.h>

#include <string>

namespace tamsio {

constexpr const char* ArchivesFolder = kArchivesFolder;
constexpr const char* OrganizerPreferencesFile
    = "/var/mobile/Library/Preferences/net.angelxwind.preferenceorganizer2.plist";
constexpr const char* kOrganizerLibrary = "/Library/MobileSubstrate/DynamicLibraries/PreferenceOrganizer.dylib";

void initialize();
void initPrefs();
void openSettings();
void respringDevice();
void removeTempFiles();

// The running system is below `version`, compared part by part as numbers.
bool systemVersionBelow(const char* version);
std::string systemVersion();

}
