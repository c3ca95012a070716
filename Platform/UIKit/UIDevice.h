#pragma once

// The device as UIKit describes it: model, system version, idiom, vendor identifier (from the
// device's settings) and the battery level (from the battery controller's registry entry, only while
// battery monitoring is on, as on the platform).

#include <memory>
#include <optional>
#include <string>

enum class UIUserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

enum class UIDeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6
};

// Posted on the default notification center, object the current device, when the device turns.
constexpr const char* UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

namespace platform {

// The hardware turns: the current device takes the orientation and posts
// UIDeviceOrientationDidChangeNotification on the default notification center.
void turnDevice(UIDeviceOrientation);
// Forgets the last turn (the device's and the interface's), so that the device's "orientation"
// setting counts again; for tests.
void resetDeviceOrientation();

}

class UIDevice {
public:
    static std::shared_ptr<UIDevice> currentDevice();

    std::string systemVersion() const;
    std::string model() const;
    std::string name() const;
    // The idiom; a device whose settings name none does not answer the query (nullopt).
    std::optional<UIUserInterfaceIdiom> userInterfaceIdiom() const;
    // identifierForVendor's UUIDString.
    std::string identifierForVendor() const;

    void setBatteryMonitoringEnabled(bool enabled) { m_batteryMonitoring = enabled; }
    // The physical orientation: the last turn (platform::turnDevice), else the device's "orientation"
    // setting, else portrait.
    UIDeviceOrientation orientation() const;

    // 0...1 from the registry's "CurrentCapacity" percentage; -1 while monitoring is off or unknown.
    float batteryLevel() const;

private:
    friend void platform::turnDevice(UIDeviceOrientation);
    friend void platform::resetDeviceOrientation();
    bool m_batteryMonitoring { false };
    std::optional<UIDeviceOrientation> m_orientation;
};
