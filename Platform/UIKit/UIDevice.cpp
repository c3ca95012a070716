/*
 * Answers UIDevice queries from the simulated device's settings and battery registry, and keeps
 * the orientation set by platform::turnDevice. turnDevice also moves the application's interface
 * orientation, and resetDeviceOrientation clears both so that the device's setting counts again.
 */
#include "UIDevice.h"

#include "UIApplication.h"

#include <Base/ProcessState.h>
#include <Base/PropertyList.h>
#include <Foundation/NSNotificationCenter.h>
#include <SimulatedDevice/DeviceSettings.h>

std::shared_ptr<UIDevice> UIDevice::currentDevice()
{
    // One device for the process, made on the first call; every caller shares it.
    static auto s_device = std::make_shared<UIDevice>();
    return s_device;
}

std::string UIDevice::systemVersion() const { return platform::DeviceSettings::string("systemVersion", "13.3"); }

std::string UIDevice::model() const
{
    std::string identifier = platform::DeviceSettings::string("model");
    // A prefix match on the model identifier; anything else, including an empty setting, gives the
    // default model.
    if (identifier.rfind("iPad", 0) == 0)
        return "iPad";
    if (identifier.rfind("iPod", 0) == 0)
        return "iPod touch";
    return "iPhone";
}

std::string UIDevice::name() const { return platform::DeviceSettings::string("name", "iPhone"); }

std::optional<UIUserInterfaceIdiom> UIDevice::userInterfaceIdiom() const
{
    std::string idiom = platform::DeviceSettings::string("idiom");
    if (idiom == "phone")
        return UIUserInterfaceIdiom::Phone;
    if (idiom == "pad")
        return UIUserInterfaceIdiom::Pad;
    if (idiom == "unspecified")
        return UIUserInterfaceIdiom::Unspecified;
    return std::nullopt;
}

std::string UIDevice::identifierForVendor() const
{
    return platform::DeviceSettings::string("identifierForVendor", "00000000-0000-0000-0000-000000000000");
}

float UIDevice::batteryLevel() const
{
    if (!m_batteryMonitoring)
        return -1.0f;
    // Made once per process; each query calls read() on it.
    static platform::CachedPropertyList s_registry { std::string(platform::DeviceSettings::registryPath) };
    auto entry = s_registry.read();
    if (!entry || !entry->isDictionary() || !(*entry)["CurrentCapacity"].isNumber())
        return -1.0f;
    int percent = (*entry)["CurrentCapacity"].intValue();
    // Out-of-range percentages count as unknown; 57 gives 0.57.
    if (percent < 0 || percent > 100)
        return -1.0f;
    return float(percent) / 100.0f;
}

UIDeviceOrientation UIDevice::orientation() const
{
    // A turn overrides the setting until resetDeviceOrientation.
    if (m_orientation)
        return *m_orientation;
    platform::Value stored = platform::DeviceSettings::value("orientation");
    // No setting means portrait (1); numbers outside 0...6 give Unknown.
    long value = stored.isNull() ? 1 : stored.intValue();
    return value >= 0 && value <= 6 ? UIDeviceOrientation(value) : UIDeviceOrientation::Unknown;
}

namespace platform {

void turnDevice(UIDeviceOrientation orientation)
{
    auto device = UIDevice::currentDevice();
    // The interface turns with the device, except to lying flat or an unknown orientation, where it
    // stays as it was.
    auto& application = UIApplication::sharedApplication();
    long number = static_cast<long>(orientation);
    // Orientations 1...4 share their numbers with the interface orientations; face up, face down
    // and unknown take statusBarOrientation() instead.
    application.m_interfaceOrientation
        = number >= 1 && number <= 4 ? UIInterfaceOrientation(number) : application.statusBarOrientation();
    device->m_orientation = orientation;
    // Posted after both orientations are stored, so observers read the new values.
    NSNotificationCenter::defaultCenter().postNotificationName(UIDeviceOrientationDidChangeNotification, device.get());
}

void resetDeviceOrientation()
{
    UIDevice::currentDevice()->m_orientation.reset();
    UIApplication::sharedApplication().m_interfaceOrientation.reset();
}

}

namespace {

platform::ProcessStateReset s_forgetOrientation([] { platform::resetDeviceOrientation(); });

}
