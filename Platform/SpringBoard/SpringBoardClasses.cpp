/*
 * Defines SpringBoard's classes in the object runtime and the host helpers that drive them. A
 * battery event reaches batteryStatusDidChange:, which stores the power-source dictionary and asks
 * the shared aggregator for new data. The aggregator writes the percentage and its text into a
 * version-specific byte buffer and posts it to the shared provider. The provider reads them back,
 * redraws the battery item and stores what is shown, which springBoardScreen later reports. Shared
 * instances are cached on their class objects, and registerSpringBoardClasses must run before any
 * message is sent.
 */
#include "SpringBoardClasses.h"

#include "StatusBarDataLayout.h"

#include <Base/Clock.h>
#include <Base/NumericCompare.h>
#include <Base/ProcessState.h>
#include <Base/PropertyList.h>
#include <Darwin/NotifyCenter.h>
#include <Foundation/NSTimer.h>
#include <SimulatedDevice/DeviceSettings.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIKitRuntimeClasses.h>

#include <cmath>
#include <mutex>

namespace platform {

namespace {

    using Arguments = MessageArguments;

    // Guards only the relaunch handler, shared between setRelaunchHandler and exitAndRelaunch:.
    std::mutex s_lock;
    // A function-local static, so it is constructed on first use whatever order statics are
    // initialised in.
    std::function<void()>& relaunchHandler()
    {
        static std::function<void()> s_handler;
        return s_handler;
    }

    // True when the device version is numerically before the given one; for example "12.4" is
    // below "13.0", but "13.0" is not.
    bool systemBelow(const char* version)
    {
        return compareNumerically(UIDevice::currentDevice()->systemVersion(), version) == ComparisonResult::Ascending;
    }

    // Installed as a class method by defineShared. The first call creates an instance of the class
    // named by self's isa and caches it under "sharedInstance" on the class object, so every later
    // call returns that same object.
    MessageValue sharedInstance(const id& self, SEL, const Arguments&)
    {
        if (auto existing = self->objectForKey("sharedInstance"))
            return existing;
        auto instance = class_createInstance(self->isa == nullptr ? nullptr : objc_getClass(self->isa->name.c_str()));
        self->setObjectForKey("sharedInstance", instance);
        return instance;
    }

    // Prefers the dictionary SpringBoard stored from its last batteryStatusDidChange:. Otherwise
    // it reads the registry file, and an unreadable file gives an empty dictionary.
    Value currentPowerSource()
    {
        if (auto application = springBoardApplication()) {
            Value stored = application->valueForKey("powerSource");
            if (stored.isDictionary())
                return stored;
        }
        return readDictionary(DeviceSettings::registryPath).value_or(Value(Dictionary {}));
    }

    int systemPercent(const Value& powerSource)
    {
        // Out-of-range capacities are pinned, so 130 shows as 100 and -5 shows as 0.
        return std::clamp(powerSource["CurrentCapacity"].intValue(), 0, 100);
    }

    bool isCharging(const Value& powerSource)
    {
        // A connected charger counts as charging even when IsCharging is false.
        return powerSource["IsCharging"].boolValue() || powerSource["ExternalConnected"].boolValue();
    }

    MessageValue springBoardDidFinishLaunching(const id& self, SEL, const Arguments&)
    {
        self->setValueForKey("launched", true);
        return {};
    }

    MessageValue springBoardBatteryStatusDidChange(const id& self, SEL, const Arguments& arguments)
    {
        // A missing or non-dictionary argument keeps the previously stored power source, but the
        // aggregator still posts.
        if (!arguments.empty() && arguments[0].value().isDictionary())
            self->setValueForKey("powerSource", arguments[0].value());
        auto aggregator = sharedInstanceOf("SBStatusBarStateAggregator");
        // Before 13.0 the older selector is sent; both names are bound to the same implementation
        // in registerSpringBoardClasses.
        sendMessage(aggregator, systemBelow("13.0") ? "_updateAllInternalBatteryItems" : "_updateBatteryItems");
        return {};
    }

    // Each call starts from a zeroed buffer, so only the percentage and its text carry values; a
    // capacity of 87 writes 87 and "87%". The buffer lives only for this call, so the provider
    // must copy whatever it keeps before the send returns.
    MessageValue aggregatorUpdateBatteryItems(const id& self, SEL, const Arguments&)
    {
        auto& layout = statusBarDataLayoutForVersion(UIDevice::currentDevice()->systemVersion());
        auto data = makeStatusBarData(layout);
        Value powerSource = currentPowerSource();
        int percent = systemPercent(powerSource);
        setBatteryPercent(data.data(), layout, percent);
        setBatteryText(data.data(), layout, std::to_string(percent) + "%");
        auto provider = sharedInstanceOf("SBStatusBarStateProvider");
        sendMessage(provider,
            "statusBarStateAggregatorDidFinishPost:withData:actions:", { self, static_cast<void*>(data.data()), 0 });
        return {};
    }

    // The status bar redraws its battery item with the new data: the charging accessory follows the
    // charger, and the symbol is whatever image set the item gives (an empty image shows nothing).
    void redrawBatterySymbol(const id& provider)
    {
        // The item view is created lazily and kept on the provider so later redraws reuse it; if
        // its class is not registered, nothing is redrawn.
        id item = provider->objectForKey("batteryItemView");
        if (!item) {
            item = class_createInstance(objc_getClass("UIStatusBarBatteryItemView"));
            provider->setObjectForKey("batteryItemView", item);
        }
        if (!item)
            return;
        item->setValueForKey("charging", isCharging(currentPowerSource()));
        sendMessage(item, "_updateAccessoryImage");
        id imageSet = sendMessage(item, "contentsImage").object();
        id image = imageSet ? sendMessage(imageSet, "image").object() : nullptr;
        // Blank when the image set gives no image, or an image whose width is zero or negative.
        provider->setValueForKey("symbolBlank", !image || image->valueForKey("width").doubleValue() <= 0);
        provider->setValueForKey("accessoryShown", item->valueForKey("accessoryShown").boolValue());
    }

    MessageValue providerDidFinishPost(const id& self, SEL, const Arguments& arguments)
    {
        // A post without a data pointer is ignored, which leaves the last shown values and the
        // posted flag unchanged.
        if (arguments.size() < 2 || !arguments[1].pointer())
            return {};
        // Uses the running version's layout, the same one the aggregator wrote with, so the
        // offsets agree.
        auto& layout = statusBarDataLayoutForVersion(UIDevice::currentDevice()->systemVersion());
        auto* data = static_cast<const uint8_t*>(arguments[1].pointer());
        self->setValueForKey("batteryPercent", batteryPercentOf(data, layout));
        self->setValueForKey("batteryText", Value(batteryTextOf(data, layout)));
        self->setValueForKey("posted", true);
        redrawBatterySymbol(self);
        return {};
    }

    MessageValue lockScreenManagerSetUILocked(const id& self, SEL, const Arguments& arguments)
    {
        // A missing argument counts as unlocked.
        bool locked = !arguments.empty() && arguments[0].boolValue();
        self->setValueForKey("locked", locked);
        Value powerSource = currentPowerSource();
        // Unlocking, or locking away from the charger, only records the flag; the charging views
        // keep whatever they last showed.
        if (!locked || !isCharging(powerSource))
            return {};
        // The charging views of the lock screen learn the percentage as the device locks on the charger.
        int percent = systemPercent(powerSource);
        // Below 9.0 the charging view gets the percentage, and on 9.x the single charging view
        // does; from 10.0 neither does. In every case the fill view is told as well.
        if (systemBelow("9.0"))
            sendMessage(sharedInstanceOf("SBLockScreenBatteryChargingView"),
                "setChargePercentage:detailed:", { percent, false });
        else if (systemBelow("10.0"))
            sendMessage(sharedInstanceOf("_SBLockScreenSingleBatteryChargingView"),
                "setPrimaryChargePercentage:isCharging:detailed:", { percent, true, false });
        sendMessage(sharedInstanceOf("SBLockScreenBatteryFillView"), "setChargePercentage:", { percent });
        return {};
    }

    MessageValue chargingViewSetPercentage(const id& self, SEL, const Arguments& arguments)
    {
        // A missing argument stores 0. The value is stored as given, without clamping, and "shown"
        // marks the view as drawn for springBoardScreen.
        self->setValueForKey("chargePercentage", arguments.empty() ? Value(0) : arguments[0].value());
        self->setValueForKey("shown", true);
        return {};
    }

    // The charging views keep the flags they were last given, beside the percentage.
    MessageValue chargingViewSetPercentageDetailed(const id& self, SEL cmd, const Arguments& arguments)
    {
        // An absent flag counts as false; arguments (50, true) set detailed to true.
        self->setValueForKey("detailed", arguments.size() > 1 && arguments[1].boolValue());
        return chargingViewSetPercentage(self, cmd, arguments);
    }

    MessageValue singleChargingViewSetPercentage(const id& self, SEL cmd, const Arguments& arguments)
    {
        // Arguments (50, true) set isCharging to true and detailed to false.
        self->setValueForKey("isCharging", arguments.size() > 1 && arguments[1].boolValue());
        self->setValueForKey("detailed", arguments.size() > 2 && arguments[2].boolValue());
        return chargingViewSetPercentage(self, cmd, arguments);
    }

    MessageValue systemServiceExitAndRelaunch(const id&, SEL, const Arguments&)
    {
        // The handler is copied under the lock and called outside it, so a handler that calls
        // setRelaunchHandler does not block on the non-recursive s_lock.
        std::function<void()> handler;
        {
            std::lock_guard guard(s_lock);
            handler = relaunchHandler();
        }
        if (handler)
            handler();
        return {};
    }

    // The status bar shows the time: each new minute the aggregator posts its data again.
    void scheduleMinutePost()
    {
        double now = platform::now();
        // Example: now 125.3 gives next 180, so the timer fires 54.71 seconds later, just past the
        // minute boundary.
        double next = (std::floor(now / 60) + 1) * 60;
        // A one-shot timer that re-arms itself on each firing, so each minute brings one post.
        NSTimer::scheduledTimerWithTimeInterval(next - now + 0.01, false, [](NSTimer&) {
            sendMessage(sharedInstanceOf("SBStatusBarStateAggregator"), "_updateTimeItems");
            scheduleMinutePost();
        });
    }

    void batteryChanged(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef)
    {
        sendBatteryStatusEvent();
    }

    // Gives the class the sharedInstance class method through its metaclass.
    Class defineShared(const char* name, const char* superclass, const std::vector<std::string>& ivars = {})
    {
        Class cls = defineClass(name, superclass, ivars);
        class_addMethod(cls->metaclass, "sharedInstance", sharedInstance, "@@:");
        return cls;
    }

}

void registerSpringBoardClasses()
{
    registerUIKitRuntimeClasses();
    // A second call returns here after UIKit's classes are registered, leaving the first classes
    // and their shared instances in place.
    if (objc_getClass("SpringBoard"))
        return;
    // The launched and powerSource ivars are the ones the SpringBoard handlers above write and
    // read.
    Class springBoard = defineClass("SpringBoard", "UIApplication", { "launched", "powerSource" });
    class_addMethod(springBoard, "applicationDidFinishLaunching:", springBoardDidFinishLaunching, "v@:@");
    class_addMethod(springBoard, "batteryStatusDidChange:", springBoardBatteryStatusDidChange, "v@:@");
    // SpringBoard is the shared application of its process.
    objc_getClass("UIApplication")
        ->classObject->setObjectForKey("sharedApplication", class_createInstance(springBoard));

    Class aggregator = defineShared("SBStatusBarStateAggregator", "NSObject");
    class_addMethod(aggregator, "_updateAllInternalBatteryItems", aggregatorUpdateBatteryItems, "v@:");
    class_addMethod(aggregator, "_updateBatteryItems", aggregatorUpdateBatteryItems, "v@:");
    // _updateTimeItems shares the battery implementation, so each minute's post rebuilds the
    // battery data as well.
    class_addMethod(aggregator, "_updateTimeItems", aggregatorUpdateBatteryItems, "v@:");

    Class provider = defineShared("SBStatusBarStateProvider", "NSObject",
        { "batteryPercent", "batteryText", "posted", "symbolBlank", "accessoryShown" });
    class_addMethod(
        provider, "statusBarStateAggregatorDidFinishPost:withData:actions:", providerDidFinishPost, "v@:@^{?=}Q");

    Class lockScreen = defineShared("SBLockScreenManager", "NSObject", { "locked" });
    class_addMethod(lockScreen, "_setUILocked:", lockScreenManagerSetUILocked, "v@:B");

    Class chargingView
        = defineShared("SBLockScreenBatteryChargingView", "UIView", { "chargePercentage", "detailed", "shown" });
    class_addMethod(chargingView, "setChargePercentage:detailed:", chargingViewSetPercentageDetailed, "v@:qB");
    Class singleView = defineShared(
        "_SBLockScreenSingleBatteryChargingView", "UIView", { "chargePercentage", "isCharging", "detailed", "shown" });
    class_addMethod(
        singleView, "setPrimaryChargePercentage:isCharging:detailed:", singleChargingViewSetPercentage, "v@:qBB");
    Class fillView = defineShared("SBLockScreenBatteryFillView", "UIView", { "chargePercentage", "shown" });
    class_addMethod(fillView, "setChargePercentage:", chargingViewSetPercentage, "v@:d");

    Class systemService = defineShared("FBSystemService", "NSObject");
    class_addMethod(systemService, "exitAndRelaunch:", systemServiceExitAndRelaunch, "v@:B");
}

id springBoardApplication()
{
    Class application = objc_getClass("UIApplication");
    // Null until registerSpringBoardClasses has defined SpringBoard, even when UIApplication
    // exists.
    if (!application || !objc_getClass("SpringBoard"))
        return nullptr;
    return application->classObject->objectForKey("sharedApplication");
}

id sharedInstanceOf(const char* className)
{
    // Goes through the class's sharedInstance method, so the first call for each class creates its
    // instance.
    return sendClassMessage(objc_getClass(className), "sharedInstance").object();
}

void sendBatteryStatusEvent()
{
    // A missing registry file sends an empty argument; batteryStatusDidChange: then keeps its
    // stored dictionary but still reposts.
    auto entry = readDictionary(DeviceSettings::registryPath);
    sendMessage(springBoardApplication(), "batteryStatusDidChange:", { entry ? MessageValue(*entry) : MessageValue() });
}

void followPowerSourceAndClock()
{
    static int s_observer;
    auto center = CFNotificationCenterGetDarwinNotifyCenter();
    // Removing first under the same static observer key keeps repeated calls from registering the
    // battery observer twice.
    CFNotificationCenterRemoveObserver(center, &s_observer, DeviceSettings::batteryChangedNotification, nullptr);
    CFNotificationCenterAddObserver(center, &s_observer, batteryChanged, DeviceSettings::batteryChangedNotification,
        nullptr, CFNotificationSuspensionBehaviorCoalesce);
    sendBatteryStatusEvent();
    scheduleMinutePost();
}

void setRelaunchHandler(std::function<void()> handler)
{
    std::lock_guard guard(s_lock);
    relaunchHandler() = std::move(handler);
}

SpringBoardScreen springBoardScreen()
{
    SpringBoardScreen screen;
    // Any field whose class has no shared instance keeps SpringBoardScreen's default.
    if (auto provider = sharedInstanceOf("SBStatusBarStateProvider")) {
        screen.posted = provider->valueForKey("posted").boolValue();
        screen.batteryPercent = provider->valueForKey("batteryPercent").intValue();
        screen.batteryText = provider->valueForKey("batteryText").stringValue();
        screen.batterySymbolBlank = provider->valueForKey("symbolBlank").boolValue();
        screen.chargingAccessoryShown = provider->valueForKey("accessoryShown").boolValue();
    }
    if (auto manager = sharedInstanceOf("SBLockScreenManager"))
        screen.locked = manager->valueForKey("locked").boolValue();
    // The fill view is checked first, and the first view marked shown supplies lockScreenPercent.
    // Below 9.0 both the fill view and the charging view are shown, and the fill view's percentage
    // is reported.
    for (const char* name : { "SBLockScreenBatteryFillView", "_SBLockScreenSingleBatteryChargingView",
             "SBLockScreenBatteryChargingView" }) {
        auto view = sharedInstanceOf(name);
        if (view && view->valueForKey("shown").boolValue()) {
            screen.chargingViewShown = true;
            screen.lockScreenPercent = view->valueForKey("chargePercentage").intValue();
            break;
        }
    }
    return screen;
}

}

namespace {

// Registers a process-state reset that clears the relaunch handler.
platform::ProcessStateReset s_forgetRelaunchHandler([] { platform::setRelaunchHandler(nullptr); });

}
