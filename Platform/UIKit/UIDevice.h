#pragma once

// The device as UIKit describes it: model, system version, idiom, vendor identifier (from the
// device's settings) and the battery level (from the battery controller's registry entry, only while
// battery monitoring is on, as on the platform).

#include <memory>
#include <optional>
#include <string>

enum class UIUserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

class UIDevice {
public:
    static std::shared_ptr<UIDevice> currentDevice();

    std::string systemVersion() const;
    std::string systemName() const { return "iOS"; }
    std::string model() const;
    std::string name() const;
    // The idiom; a device whose settings name none does not answer the query (nullopt).
    std::optional<UIUserInterfaceIdiom> userInterfaceIdiom() const;
    // identifierForVendor's UUIDString.
    std::string identifierForVendor() const;

    bool isBatteryMonitoringEnabled() const { return m_batteryMonitoring; }
    void setBatteryMonitoringEnabled(bool enabled) { m_batteryMonitoring = enabled; }
    // 0...1 from the registry's "CurrentCapacity" percentage; -1 while monitoring is off or unknown.
    float batteryLevel() const;

private:
    bool m_batteryMonitoring { false };
};
