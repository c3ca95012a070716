/*
 * Registers a set of UIKit classes with the object runtime and gives them methods written as C++
 * functions. Each function receives the receiving object, the selector and the message arguments,
 * and keeps its state in the object's keyed values (setValueForKey) and object slots
 * (setObjectForKey). Class messages such as currentDevice and sharedApplication are added to the
 * metaclass and keep one instance on the class object. Device queries and openURL are forwarded to
 * the C++ UIDevice and UIApplication singletons. registerUIKitRuntimeClasses has to run before
 * code looks these classes up by name.
 */
#include "UIKitRuntimeClasses.h"

#include <UIKit/UIApplication.h>
#include <UIKit/UIDevice.h>

namespace platform {

namespace {

    using Arguments = MessageArguments;

    // The first call creates an instance of `className` and stores it under `key`, so a second
    // currentDevice message returns that same object.
    MessageValue classSharedObject(const id& self, const char* key, const char* className)
    {
        // Class messages arrive at the class object; one instance per class is kept on it.
        if (auto existing = self->objectForKey(key))
            return existing;
        auto instance = class_createInstance(objc_getClass(className));
        self->setObjectForKey(key, instance);
        return instance;
    }

    // Added to UIDevice's metaclass, so `self` here is the class object that holds the shared
    // instance.
    MessageValue deviceCurrentDevice(const id& self, SEL, const Arguments&)
    {
        return classSharedObject(self, "currentDevice", "UIDevice");
    }

    // Answers from the C++ UIDevice singleton rather than from the receiver, so every runtime
    // UIDevice object reports the same version.
    MessageValue deviceSystemVersion(const id&, SEL, const Arguments&)
    {
        return Value(UIDevice::currentDevice()->systemVersion());
    }

    // Each call makes a new NSUUID object whose "UUIDString" key holds the vendor identifier;
    // uuidString reads that key back.
    MessageValue deviceIdentifierForVendor(const id&, SEL, const Arguments&)
    {
        auto uuid = class_createInstance(objc_getClass("NSUUID"));
        uuid->setValueForKey("UUIDString", Value(UIDevice::currentDevice()->identifierForVendor()));
        return uuid;
    }

    MessageValue uuidString(const id& self, SEL, const Arguments&) { return self->valueForKey("UUIDString"); }

    MessageValue applicationShared(const id& self, SEL, const Arguments&)
    {
        // SpringBoard registers itself as the shared application; any other program gets a plain one.
        if (auto existing = self->objectForKey("sharedApplication"))
            return existing;
        // Nothing was registered, so this creates a plain UIApplication and keeps it on the class
        // for later calls.
        return classSharedObject(self, "sharedApplication", "UIApplication");
    }

    MessageValue applicationOpenURL(const id&, SEL, const Arguments& arguments)
    {
        // A missing first argument gives an empty URL, and the options pass on only when present.
        // The completion handler is not called, and the message returns nothing.
        std::string url = arguments.empty() ? std::string() : arguments[0].value().stringValue();
        UIApplication::sharedApplication().openURL(url, arguments.size() > 1 ? arguments[1].value() : Value());
        return {};
    }

    MessageValue batteryViewShowsPercentage(const id& self, SEL, const Arguments&)
    {
        // Both battery-view answers read keys set on the view ("showsPercentage", "charging"), so
        // a caller controls them by setting those keys.
        return self->valueForKey("showsPercentage").boolValue();
    }

    MessageValue batteryViewShouldShowBolt(const id& self, SEL, const Arguments&)
    {
        return self->valueForKey("charging").boolValue();
    }

    MessageValue imageSetInit(const id& self, SEL, const Arguments& arguments)
    {
        // A missing argument stores null. Returning self lets the init chain after
        // class_createInstance, as batteryItemContentsImage does.
        self->setObjectForKey("image", arguments.size() > 0 ? arguments[0].object() : nullptr);
        self->setObjectForKey("shadowImage", arguments.size() > 1 ? arguments[1].object() : nullptr);
        return self;
    }

    MessageValue imageSetImage(const id& self, SEL, const Arguments&) { return self->objectForKey("image"); }
    MessageValue imageSetShadowImage(const id& self, SEL, const Arguments&)
    {
        return self->objectForKey("shadowImage");
    }

    MessageValue imageSize(const id& self, SEL, const Arguments&)
    {
        // Width and height come from the keys that makeRuntimeImage sets, returned as a dictionary
        // for the CGSize answer.
        return Value(Dictionary { { "width", self->valueForKey("width") }, { "height", self->valueForKey("height") } });
    }

    MessageValue batteryItemUpdateAccessoryImage(const id& self, SEL, const Arguments&)
    {
        // The charging accessory follows the charger state at every update.
        self->setValueForKey("accessoryUpdates", self->valueForKey("accessoryUpdates").intValue() + 1);
        // accessoryShown copies charging, while accessoryUpdates rises by one with each call, so
        // callers can count updates.
        self->setValueForKey("accessoryShown", self->valueForKey("charging").boolValue());
        return {};
    }

    MessageValue batteryItemContentsImage(const id&, SEL, const Arguments&)
    {
        // A new 25 by 12 point image is built on each call and serves as both the image and the
        // shadow image of a new set.
        auto image = makeRuntimeImage(25, 12, "battery");
        auto set = class_createInstance(objc_getClass("_UILegibilityImageSet"));
        return sendMessage(set, "initWithImage:shadowImage:", { image, image });
    }

    MessageValue batteryItemContentsImageForStyle(const id&, SEL, const Arguments&)
    {
        // The style argument is ignored; this gives only the image, without a legibility set.
        return makeRuntimeImage(25, 12, "battery");
    }

}

id makeRuntimeImage(double width, double height, const std::string& name)
{
    auto image = class_createInstance(objc_getClass("UIImage"));
    // No object could be created, for example before UIImage has been defined.
    if (!image)
        return nullptr;
    image->setValueForKey("width", width);
    image->setValueForKey("height", height);
    image->setValueForKey("name", Value(name));
    return image;
}

void registerUIKitRuntimeClasses()
{
    // The battery item class is defined last, so its presence means the whole set exists. A second
    // call therefore defines nothing again.
    if (objc_getClass("UIStatusBarBatteryItemView"))
        return;
    defineClass("NSObject", "");
    defineClass("NSUUID", "NSObject", { "UUIDString" });
    class_addMethod(objc_getClass("NSUUID"), "UUIDString", uuidString, "@@:");

    Class image = defineClass("UIImage", "NSObject", { "width", "height", "name" });
    class_addMethod(image, "size", imageSize, "{CGSize=dd}@:");

    Class device = defineClass("UIDevice", "NSObject");
    // Class methods go on the metaclass so that they answer messages sent to the class object
    // itself.
    class_addMethod(device->metaclass, "currentDevice", deviceCurrentDevice, "@@:");
    class_addMethod(device, "systemVersion", deviceSystemVersion, "@@:");
    class_addMethod(device, "identifierForVendor", deviceIdentifierForVendor, "@@:");

    defineClass("UIResponder", "NSObject");
    Class application = defineClass("UIApplication", "UIResponder");
    class_addMethod(application->metaclass, "sharedApplication", applicationShared, "@@:");
    class_addMethod(application, "openURL:options:completionHandler:", applicationOpenURL, "v@:@@@?");

    defineClass("UIView", "UIResponder");
    Class batteryView = defineClass("_UIBatteryView", "UIView", { "showsPercentage", "charging" });
    class_addMethod(batteryView, "_currentlyShowsPercentage", batteryViewShowsPercentage, "B@:");
    class_addMethod(batteryView, "_shouldShowBolt", batteryViewShouldShowBolt, "B@:");

    Class imageSet = defineClass("_UILegibilityImageSet", "NSObject", { "image", "shadowImage" });
    class_addMethod(imageSet, "initWithImage:shadowImage:", imageSetInit, "@@:@@");
    class_addMethod(imageSet, "image", imageSetImage, "@@:");
    class_addMethod(imageSet, "shadowImage", imageSetShadowImage, "@@:");

    defineClass("UIStatusBarItemView", "UIView");
    Class batteryItem = defineClass(
        "UIStatusBarBatteryItemView", "UIStatusBarItemView", { "charging", "accessoryShown", "accessoryUpdates" });
    class_addMethod(batteryItem, "_updateAccessoryImage", batteryItemUpdateAccessoryImage, "v@:");
    class_addMethod(batteryItem, "contentsImage", batteryItemContentsImage, "@@:");
    class_addMethod(batteryItem, "contentsImageForStyle:", batteryItemContentsImageForStyle, "@@:i");
}

}
