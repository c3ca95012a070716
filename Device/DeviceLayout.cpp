#include "DeviceLayout.h"

#include "DeviceNetwork.h"
#include "PackageInstall.h"

#include <BatteryCenter/AccessoryStore.h>
#include <Foundation/DeviceSettings.h>
#include <Foundation/FileSystem.h>
#include <Foundation/PropertyList.h>
#include <Foundation/TrustedPath.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace device {

namespace {

    constexpr const char* kFolders[] = {
        "/Applications/Tamsio_Ruzuz.app",
        "/Library/MobileSubstrate/DynamicLibraries",
        "/Library/PreferenceBundles",
        "/System/Library/Frameworks/IOKit.framework",
        "/System/Library/PrivateFrameworks/BatteryCenter.framework",
        "/var/mobile/Library/Preferences",
        "/private/var/mobile/Library/Tamsio/Archives",
        "/.device/registry",
    };

    // The notify center's sockets: only the device's user may enter. An existing folder is repaired.
    bool layOutRunFolder(std::ostream& errors)
    {
        auto folder = platform::hostPath("/.device/run");
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        struct stat info;
        if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
            errors << "error: " << folder.string() << " is not a folder of this user\n";
            return false;
        }
        if (::chmod(folder.c_str(), 0700) != 0) {
            errors << "error: cannot restrict " << folder.string() << "\n";
            return false;
        }
        return true;
    }

    // Writes a property list only where there is none, so the owner's edits survive.
    bool layOutPropertyList(
        std::string_view devicePath, const platform::Value& contents, std::ostream& log, std::ostream& errors)
    {
        if (platform::fileExists(devicePath))
            return true;
        if (!platform::writePropertyListAtomically(devicePath, contents)) {
            errors << "error: cannot write " << platform::hostPath(devicePath).string() << "\n";
            return false;
        }
        log << "created " << devicePath << "\n";
        return true;
    }

}

platform::Value defaultDeviceSettings()
{
    return platform::Dictionary {
        { "model", "iPhone10,3" },
        { "name", "iPhone" },
        { "systemVersion", "13.3" },
        { "idiom", "phone" },
        { "screenWidth", 375 },
        { "screenHeight", 667 },
        { "screenScale", 2 },
        { "locale", "en_US" },
        { "timeZone", "America/New_York" },
        // The owner has set the measurement system to metric, so temperatures show in Celsius.
        { "usesMetricSystem", true },
        { "identifierForVendor", "5A4C1E7B-93D2-4F60-8B1A-2C7E9D3F4A15" },
        { "urlSchemes", platform::Array {} },
        { "mailAccount", true },
        { "accounts", platform::Array {} },
        { "network", true },
    };
}

platform::Value defaultPowerSourceEntry()
{
    return platform::Dictionary {
        { "DesignCapacity", 2716 },
        { "AppleRawMaxCapacity", 2444 },
        { "MaxCapacity", 100 },
        { "CurrentCapacity", 57 },
        { "AppleRawCurrentCapacity", 1393 },
        { "CycleCount", 412 },
        { "Temperature", 2950 },
        { "Voltage", 3870 },
        { "Amperage", -345 },
        { "InstantAmperage", -345 },
        { "IsCharging", false },
        { "FullyCharged", false },
        { "ExternalConnected", false },
        { "ExternalChargeCapable", false },
        { "BatteryInstalled", true },
        { "AtCriticalLevel", false },
        { "Serial", "C0183450ABCDEFGH1" },
        { "BatteryData",
            platform::Dictionary {
                { "CycleCount", 412 },
                { "DesignCapacity", 2716 },
                { "StateOfCharge", 57 },
                { "Voltage", 3870 },
                { "Qmax", platform::Array { 2502 } },
                { "LifetimeData",
                    platform::Dictionary { { "MaximumTemperature", 446 }, { "MinimumTemperature", 12 } } },
            } },
        { "AdapterDetails", platform::Dictionary { { "Watts", 0 }, { "FamilyCode", 0 } } },
    };
}

platform::Value defaultAccessories()
{
    // The accessory framework lists the phone's own battery too; nothing else is paired yet.
    platform::AccessoryStore::Accessory phone {
        .name = "iPhone", .group = "Internal", .percentCharge = 57, .internal = true, .charging = false
    };
    return platform::Dictionary { { "devices", platform::Array { platform::AccessoryStore::toValue(phone) } } };
}

bool layOutDevice(const BuildPaths& build, std::ostream& log, std::ostream& errors)
{
    if (auto problem = build.problem()) {
        errors << "error: " << *problem << "\n";
        return false;
    }
    // One line with the cause when the root cannot be written, rather than one failure per file.
    auto root = platform::deviceRoot();
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec || ::access(root.c_str(), W_OK) != 0) {
        errors << "error: cannot lay out a device in " << root.string() << ": "
               << (ec ? ec.message() : std::string(std::strerror(errno))) << "\n";
        return false;
    }
    // Nothing init writes may go through a link planted in the root, nor into a folder another user
    // controls: such a root is refused before anything is written.
    for (const char* folder : kFolders) {
        auto problem = platform::untrustedPathProblem(folder, true);
        struct stat info;
        if (!problem && ::lstat(platform::hostPath(folder).c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            problem = platform::hostPath(folder).string() + " is a symbolic link";
        if (problem) {
            errors << "error: " << *problem << "; init writes only into folders of this user, through no link\n";
            return false;
        }
    }
    log << "device root " << root.string() << "\n";
    // A folder that cannot be made says why, once: what follows would fail for the same cause.
    for (const char* folder : kFolders) {
        std::filesystem::create_directories(platform::hostPath(folder), ec);
        if (ec) {
            errors << "error: cannot create " << platform::hostPath(folder).string() << ": " << ec.message() << "\n";
            return false;
        }
    }
    bool ok = layOutRunFolder(errors);
    ok = layOutPropertyList(platform::DeviceSettings::path, defaultDeviceSettings(), log, errors) && ok;
    ok = layOutPropertyList(platform::DeviceSettings::registryPath, defaultPowerSourceEntry(), log, errors) && ok;
    ok = layOutPropertyList(platform::AccessoryStore::path, defaultAccessories(), log, errors) && ok;

    for (const auto& action : packageInstallActions()) {
        auto result = action.install(build);
        switch (result.status) {
        case InstallResult::Status::Installed:
            log << "installed " << action.description << "\n";
            break;
        case InstallResult::Status::Missing:
            // A build may lack a piece not built yet; an installed copy lacking one is broken.
            if (build.origin == BuildPaths::Origin::Installed) {
                errors << "error: " << action.description << " not installed: " << result.message
                       << " (the installed copy is incomplete; install it again)\n";
                ok = false;
            } else {
                log << "warning: " << action.description << " not installed: " << result.message << "\n";
            }
            break;
        case InstallResult::Status::Failed:
            errors << "error: " << action.description << ": " << result.message << "\n";
            ok = false;
            break;
        }
    }
    // After the package: the certificate goes into the app bundle the package has just laid out.
    ok = layOutDeviceNetwork(log, errors) && ok;
    return ok;
}

}
