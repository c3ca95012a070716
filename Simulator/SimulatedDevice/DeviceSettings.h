#pragma once

// The simulated hardware and platform settings of the device: ".device/device.plist" of the root
// (model, system version, idiom, screen size, locale, time zone, ...). The file is re-read when it
// changes, so a `tamsio-device device set` shows up in a running program: by default a read looks at
// the file's stamp first; a program that observes the device's change notification (as the hosts
// and the app do) reads it again only when told, which keeps a read free of system calls.

#include <Base/Value.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

namespace DeviceSettings {

    constexpr std::string_view path = "/.device/device.plist";
    constexpr std::string_view registryPath = "/.device/registry/IOPMPowerSource.plist";

    // The whole dictionary (empty when the file is missing or unreadable).
    Value all();
    Value value(std::string_view key);
    std::string string(std::string_view key, std::string_view fallback = {});

    // Posted on the Darwin center whenever the device changes the settings, as the platform posts
    // its locale change.
    constexpr const char* changedNotification = "com.tamsio.device.settings-changed";
    // Posted whenever the device changes the battery's registry entry, as the power system tells
    // SpringBoard of a new battery state.
    constexpr const char* batteryChangedNotification = "com.tamsio.device.battery-changed";
    // A number that moves whenever the settings may have changed since it was last taken, so a
    // reader can keep what it derived from them (the current locale) for as long as it stays.
    uint64_t generation();
    // The settings changed: the next read reads the file again.
    void changed();
    // From now on the file is read again only after changed() or a new device root, not looked at
    // on every read; for a program that calls changed() when the change notification arrives.
    void readOnlyWhenChanged(bool enabled = true);

}

// A property-list file read through a cache that is refreshed whenever the file's size, time or
// identity changes. Safe to use from any thread.
class CachedPropertyList {
public:
    explicit CachedPropertyList(std::string devicePath);
    // The file's content; nullopt when missing or unreadable. `version`, when given, receives a
    // number that moves every time the file was read anew.
    std::optional<Value> read(uint64_t* version = nullptr);
    // The next read reads the file whatever its stamp says.
    void forget();

private:
    struct State;
    std::string m_path;
    std::shared_ptr<State> m_state;
};

}
