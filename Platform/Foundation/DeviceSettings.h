#pragma once

// The simulated hardware and platform settings of the device: ".device/device.plist" of the root
// (model, system version, idiom, screen size, locale, time zone, ...). The file is re-read when it
// changes, so a `tamsio-device device set` shows up in a running program.

#include "Value.h"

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

}

// A property-list file read through a cache that is refreshed whenever the file's size, time or
// identity changes. Safe to use from any thread.
class CachedPropertyList {
public:
    explicit CachedPropertyList(std::string devicePath);
    // The file's content; nullopt when missing or unreadable.
    std::optional<Value> read();

private:
    struct State;
    std::string m_path;
    std::shared_ptr<State> m_state;
};

}
