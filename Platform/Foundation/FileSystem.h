#pragma once

// The device's file layer. A device is a folder on the host, the device root; absolute device paths
// ("/var/mobile/Library/Preferences/...") are kept as the system's code spells them and resolved
// under the root here. The root comes from setDeviceRoot(), else TAMSIO_DEVICE_ROOT, else the
// default device in the user's data folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::filesystem::path defaultDeviceRoot();
std::filesystem::path deviceRoot();
void setDeviceRoot(const std::filesystem::path&);

// An absolute device path becomes a host path under the root; a relative path is left alone.
std::filesystem::path hostPath(std::string_view devicePath);

bool fileExists(std::string_view devicePath);
bool isDirectory(std::string_view devicePath);
std::optional<std::string> readFile(std::string_view devicePath);
// Writes beside the target, flushes and renames over it, so a reader never sees half a file.
bool writeFileAtomically(std::string_view devicePath, std::string_view bytes);
bool createDirectories(std::string_view devicePath);
// Names of the entries of a folder, sorted; empty when it cannot be listed.
std::vector<std::string> contentsOfDirectory(std::string_view devicePath, bool* ok = nullptr);
bool removeItem(std::string_view devicePath);

}
