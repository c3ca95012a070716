#pragma once

// The package files that `tamsio-device init` puts on a device, as a list of install actions (see
// packageInstallActions() in PackageInstall.cpp, the one place to add a piece of the package). Init
// runs every action each time, so a rebuilt program or an edited resource reaches the device.
// Build products are linked rather than copied: a library that the device opens by its device path
// (IOKit) is then the very file a host already links, and the loader keeps one copy of it.

#include "BuildPaths.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace device {

struct InstallResult {
    enum class Status { Installed, Missing, Failed };
    Status status { Status::Installed };
    // For Missing and Failed: what is missing or what went wrong.
    std::string message;

    static InstallResult installed() { return {}; }
    static InstallResult missing(std::string message) { return { Status::Missing, std::move(message) }; }
    static InstallResult failed(std::string message) { return { Status::Failed, std::move(message) }; }
};

struct InstallAction {
    std::string description;
    std::function<InstallResult(const BuildPaths&)> install;
};

// The package's install actions, in the order init runs them.
const std::vector<InstallAction>& packageInstallActions();

// The package's links on the current device that lead to nothing: the build or installed copy they
// were laid out from was moved or removed. Init lays them out afresh.
std::vector<std::string> brokenPackageLinks();

// Building blocks for the actions. Destinations are device paths under the current device root;
// their folders are created. An existing destination is replaced.
// Copies a file, or a folder with everything in it (merged over what is there).
InstallResult installCopy(const std::filesystem::path& from, const std::string& devicePath);
// Makes the destination a symbolic link to a build product.
InstallResult installLink(const std::filesystem::path& target, const std::string& devicePath);

}
