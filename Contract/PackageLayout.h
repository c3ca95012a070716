#pragma once

// Where the package's files lie on the device, and the system's files the pieces open by path: the
// one place each path is spelled. The pieces read one another's files here (the tweak runs the pane's
// ioreg.sh), and the simulated device lays the package out at these paths, so a path changed here
// moves for all of them. Paths the pieces keep encoded (the app's private frameworks) stay where they
// are used. Folders are written without a trailing slash, except the archives folder, which the tweak
// lists with one.
//
//     platform::readDictionary(kTweakConfigurationPath);

#include <Runtime/TweakLoader.h>

#include <string_view>

// The app's bundle, its executable, its Info.plist and the certificate it pins.
inline constexpr char kAppBundlePath[] = "/Applications/Tamsio_Ruzuz.app";
inline constexpr char kAppExecutablePath[] = "/Applications/Tamsio_Ruzuz.app/Tamsio_Ruzuz";
inline constexpr char kAppInfoPath[] = "/Applications/Tamsio_Ruzuz.app/Info.plist";
inline constexpr char kPinnedCertificatePath[] = "/Applications/Tamsio_Ruzuz.app/ca.cer";

// The tweak loader's folder (the loader's own, which every host and app reads at start), with the
// tweak's library, the loader's filter beside it and the tweak's configuration (its web service's host).
inline constexpr const char* kTweakFolder = platform::kDynamicLibrariesFolder;
inline constexpr char kTweakLibraryPath[] = "/Library/MobileSubstrate/DynamicLibraries/tamsio.dylib";
inline constexpr char kTweakFilterPath[] = "/Library/MobileSubstrate/DynamicLibraries/tamsio.plist";
inline constexpr char kTweakConfigurationPath[] = "/Library/MobileSubstrate/DynamicLibraries/tamsio.config.plist";

// The Settings application's folder of panes, with the pane's bundle, its executable and the script
// that prints the battery's registry entry (the tweak runs it on iOS 10).
inline constexpr char kPreferenceBundlesFolder[] = "/Library/PreferenceBundles";
inline constexpr char kPaneBundlePath[] = "/Library/PreferenceBundles/tamsioSettings.bundle";
inline constexpr char kPaneExecutablePath[] = "/Library/PreferenceBundles/tamsioSettings.bundle/tamsioSettings";
inline constexpr char kIoregScriptPath[] = "/Library/PreferenceBundles/tamsioSettings.bundle/ioreg.sh";

// The system's frameworks that the tweak and the app open at run time.
inline constexpr char kIOKitFrameworkFolder[] = "/System/Library/Frameworks/IOKit.framework";
inline constexpr char kIOKitPath[] = "/System/Library/Frameworks/IOKit.framework/IOKit";
inline constexpr char kBatteryCenterFrameworkFolder[] = "/System/Library/PrivateFrameworks/BatteryCenter.framework";
inline constexpr char kBatteryCenterPath[] = "/System/Library/PrivateFrameworks/BatteryCenter.framework/BatteryCenter";

// The owner's preferences: the settings file, the history and the programs' user defaults.
inline constexpr char kPreferencesFolder[] = "/var/mobile/Library/Preferences";
// The tweak's archives folder, which it empties at every SpringBoard start; nothing writes into it.
inline constexpr char kArchivesFolder[] = "/private/var/mobile/Library/Tamsio/Archives/";

namespace package_layout {

// `path` is `folder`, a slash and a name.
constexpr bool isIn(std::string_view path, std::string_view folder)
{
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/'
        && path.find('/', folder.size() + 1) == std::string_view::npos;
}

static_assert(isIn(kAppExecutablePath, kAppBundlePath) && isIn(kAppInfoPath, kAppBundlePath)
    && isIn(kPinnedCertificatePath, kAppBundlePath));
static_assert(isIn(kTweakLibraryPath, kTweakFolder) && isIn(kTweakFilterPath, kTweakFolder)
    && isIn(kTweakConfigurationPath, kTweakFolder));
static_assert(isIn(kPaneBundlePath, kPreferenceBundlesFolder) && isIn(kPaneExecutablePath, kPaneBundlePath)
    && isIn(kIoregScriptPath, kPaneBundlePath));
static_assert(isIn(kIOKitPath, kIOKitFrameworkFolder) && isIn(kBatteryCenterPath, kBatteryCenterFrameworkFolder));

}
