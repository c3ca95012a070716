#pragma once

// A bundle folder on the device: its Info.plist, localisation tables "<lang>.lproj/<Table>.strings"
// and resources. The host program sets the main bundle at start. A missing localisation key gives
// the default value passed in, or the key itself when that is empty.

#include <Base/Value.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class NSBundle {
public:
    static std::shared_ptr<NSBundle> mainBundle();
    static void setMainBundle(std::shared_ptr<NSBundle>);
    // The bundle at a device path; null when the folder does not exist. Bundles are cached per path.
    static std::shared_ptr<NSBundle> bundleWithPath(const std::string& devicePath);

    explicit NSBundle(std::string devicePath);
    NSBundle(const NSBundle&) = delete;
    NSBundle& operator=(const NSBundle&) = delete;

    const std::string& bundlePath() const { return m_path; }
    const platform::Value& infoDictionary() const { return m_info; }
    platform::Value objectForInfoDictionaryKey(const std::string& key) const { return m_info[key]; }
    std::string bundleIdentifier() const;

    // Looks the key up in `table` ("" means "Localizable") of the preferred localisation.
    std::string localizedStringForKey(
        const std::string& key, const std::string& value = {}, const std::string& table = {}) const;
    // Device path of "name.type" in the bundle (or its preferred localisation); nullopt when missing.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

private:
    // The localisation folder in use: the device language when the bundle has it, else "en", else "Base".
    std::string preferredLocalization() const;
    const std::map<std::string, std::string>& table(const std::string& name) const;

    std::string m_path;
    platform::Value m_info;
    mutable std::mutex m_lock;
    mutable std::map<std::string, std::map<std::string, std::string>> m_tables;
};

namespace platform {

// Parses the text of a ".strings" table ("key" = "value"; with comments and escapes).
std::map<std::string, std::string> parseStringsTable(std::string_view bytes);

}
