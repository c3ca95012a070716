// The private accessory framework's stand-in, loaded at run time from
// System/Library/PrivateFrameworks/BatteryCenter.framework/BatteryCenter of the device root. Loading
// it registers its two classes in the object runtime, as loading a framework adds its classes:
//
//     BCBatteryDeviceController   +sharedInstance, -connectedDevices (the devices, read anew from
//                                 the device's accessory list at every call)
//     BCBatteryDevice             instance variables _name, _groupName, _percentCharge, _internal,
//                                 _charging and _identifier
//
// The framework says nothing about devices it cannot list: a broken list is no devices.

#include "AccessoryStore.h"

#include <Runtime/Runtime.h>

#include <mutex>

namespace {

using platform::MessageArguments;
using platform::MessageValue;

MessageValue controllerSharedInstance(const id& self, SEL, const MessageArguments&)
{
    static std::mutex s_lock;
    std::lock_guard guard(s_lock);
    id shared = self->objectForKey("sharedInstance");
    if (!shared) {
        shared = class_createInstance(objc_getClass("BCBatteryDeviceController"));
        self->setObjectForKey("sharedInstance", shared);
    }
    return shared;
}

MessageValue controllerConnectedDevices(const id&, SEL, const MessageArguments&)
{
    Class deviceClass = objc_getClass("BCBatteryDevice");
    std::vector<id> devices;
    for (const auto& accessory : platform::AccessoryStore::read().devices) {
        id device = class_createInstance(deviceClass);
        device->setValueForKey("_name", accessory.name);
        device->setValueForKey("_groupName", accessory.group);
        device->setValueForKey("_percentCharge", accessory.percentCharge);
        device->setValueForKey("_internal", accessory.internal);
        device->setValueForKey("_charging", accessory.charging);
        device->setValueForKey("_identifier", accessory.name);
        devices.push_back(std::move(device));
    }
    return devices;
}

__attribute__((constructor)) void registerBatteryCenterClasses()
{
    platform::defineClass("NSObject", "");
    if (objc_getClass("BCBatteryDeviceController"))
        return;
    Class controller = platform::defineClass("BCBatteryDeviceController", "NSObject");
    class_addMethod(controller->metaclass, "sharedInstance", controllerSharedInstance, "@@:");
    class_addMethod(controller, "connectedDevices", controllerConnectedDevices, "@@:");
    platform::defineClass("BCBatteryDevice", "NSObject",
        { "_name", "_groupName", "_percentCharge", "_internal", "_charging", "_identifier" });
}

}
