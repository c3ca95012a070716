// The battery data manager's list of connected accessories. The accessory framework is private: it
// is loaded at run time and reached only through the object runtime, by class, method and instance
// variable names, so a system whose framework looks different leaves the list alone or empty
// instead of crashing.

#include "BatteryDataManager.h"

#include "ConnectedAccessories.h"
#include "StringUtilities.h"

#include <Base/FileSystem.h>
#include <Foundation/Format.h>
#include <Runtime/Runtime.h>

#include <algorithm>
#include <dlfcn.h>

namespace {

// The framework and the names it is reached by, kept encoded.
constexpr char kFrameworkPath[]
    = "L1N5c3RlbS9MaWJyYXJ5L1ByaXZhdGVGcmFtZXdvcmtzL0JhdHRlcnlDZW50ZXIuZnJhbWV3b3JrL0JhdHRlcnlDZW50ZXI=";
constexpr char kControllerClassName[] = "QkNCYXR0ZXJ5RGV2aWNlQ29udHJvbGxlcg==";
constexpr char kDeviceClassName[] = "QkNCYXR0ZXJ5RGV2aWNl";
constexpr char kSharedInstanceSelector[] = "c2hhcmVkSW5zdGFuY2U=";
constexpr char kConnectedDevicesSelector[] = "Y29ubmVjdGVkRGV2aWNlcw==";
constexpr char kNameIvar[] = "X25hbWU=";
constexpr char kGroupNameIvar[] = "X2dyb3VwTmFtZQ==";
constexpr char kPercentChargeIvar[] = "X3BlcmNlbnRDaGFyZ2U=";
constexpr char kInternalIvar[] = "X2ludGVybmFs";
constexpr char kChargingIvar[] = "X2NoYXJnaW5n";
constexpr char kInternalGroup[] = "SW50ZXJuYWw=";

}

std::vector<std::string> ivarNamesOfClass(Class cls)
{
    std::vector<std::string> names;
    for (const auto& name : class_copyIvarList(cls))
        names.push_back(platform::stringWithFormat("%s", name.c_str()));
    return names;
}

void BatteryDataManager::refreshAccessories()
{
    // Loading it again at every reading is harmless: the loader hands back the copy it has.
    ::dlopen(platform::hostPath(base64Decoded(kFrameworkPath)).c_str(), RTLD_LAZY);

    Class controllerClass = objc_getClass(base64Decoded(kControllerClassName).c_str());
    SEL sharedInstance(base64Decoded(kSharedInstanceSelector));
    if (!controllerClass || !respondsToSelector(controllerClass->classObject, sharedInstance))
        return;
    id controller = platform::sendClassMessage(controllerClass, sharedInstance).object();
    SEL connectedDevices(base64Decoded(kConnectedDevicesSelector));
    if (!respondsToSelector(controller, connectedDevices))
        return;
    std::vector<id> devices = platform::sendMessage(controller, connectedDevices).objects();

    const std::string nameIvar = base64Decoded(kNameIvar);
    const std::string groupIvar = base64Decoded(kGroupNameIvar);
    const std::string chargeIvar = base64Decoded(kPercentChargeIvar);
    const std::string internalIvar = base64Decoded(kInternalIvar);
    const std::vector<std::string> required { nameIvar, groupIvar, chargeIvar, internalIvar,
        base64Decoded(kChargingIvar) };
    const std::string internalGroup = base64Decoded(kInternalGroup);

    std::vector<AccessoryInfo> list;
    for (const id& device : devices) {
        // Asked for every device: the layout the values are read by must be the one the framework has.
        auto names = ivarNamesOfClass(objc_getClass(base64Decoded(kDeviceClassName).c_str()));
        bool complete = std::all_of(required.begin(), required.end(),
            [&names](const std::string& ivar) { return std::find(names.begin(), names.end(), ivar) != names.end(); });
        if (!complete || !device)
            continue;
        AccessoryInfo info { device->valueForKey(nameIvar).description(), device->valueForKey(groupIvar).description(),
            device->valueForKey(chargeIvar).description() };
        bool internal = device->valueForKey(internalIvar).boolValue();
        // The device's own battery is the battery the other pages show.
        if (!internal && info.group.find(internalGroup) == std::string::npos)
            list.push_back(std::move(info));
    }
    m_accessories = std::move(list);
}
