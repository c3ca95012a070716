#include "DeviceLayout.h"

#include "DeviceNetwork.h"
#include "HardwareKeys.h"
#include "PackageInstall.h"

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/TrustedPath.h>
#include <PackageLayout.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace device {

namespace {

    // The archives folder without the slash the tweak lists it with: the check of a folder below
    // would follow a link planted at a path that ends in a slash.
    static_assert(kArchivesFolder[sizeof(kArchivesFolder) - 2] == '/');
    constexpr auto kArchivesFolderItself = [] {
        std::array<char, sizeof(kArchivesFolder) - 1> folder {};
        for (size_t index = 0; index + 1 < folder.size(); ++index)
            folder[index] = kArchivesFolder[index];
        return folder;
    }();

    constexpr const char* kFolders[] = {
        kAppBundlePath,
        kTweakFolder,
        kPreferenceBundlesFolder,
        kIOKitFrameworkFolder,
        kBatteryCenterFrameworkFolder,
        kPreferencesFolder,
        kArchivesFolderItself.data(),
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
        if (platform::fileExists(devicePath)) {
            // Kept all the same: it may be the owner's half-done edit. The programs pass over such a file
            // without a word, so this is where it is told.
            if (auto kept = platform::readPropertyList(devicePath); kept.isUnreadable()) {
                errors << "warning: " << platform::hostPath(devicePath).string() << " cannot be read (" << kept.error()
                       << "); kept as it is, and the programs cannot read it either (remove it and init lays out "
                          "a new one)\n";
            }
            return true;
        }
        if (!platform::writePropertyListAtomically(devicePath, contents)) {
            errors << "error: cannot write " << platform::hostPath(devicePath).string() << "\n";
            return false;
        }
        log << "created " << devicePath << "\n";
        return true;
    }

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
    for (const HardwareFile* file : hardwareFiles())
        ok = layOutPropertyList(file->devicePath, file->defaults(), log, errors) && ok;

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
