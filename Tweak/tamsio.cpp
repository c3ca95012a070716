/*
 * Installs the tweak into a process at load. initialize reads the main bundle identifier.
 * SpringBoard always gets archive cleanup, the settings-pane observer, the launch and lock hooks
 * and retrieveIOKitData:. Only when the settings file's enabled key is true does it also get the
 * averaging windows, the settings globals, the battery-change hook and the hooks chosen by system
 * version. Any other app with an identifier gets only the battery-view hooks and three settings.
 * Each hook stores the replaced implementation in an original_ pointer, which the replacement
 * calls through.
 */
#include "tamsio.h"

#include "Hooks.h"
#include "TweakState.h"

#include <Base/FileSystem.h>
#include <Base/FormEncoding.h>
#include <Base/NumericCompare.h>
#include <Base/PropertyList.h>
#include <Darwin/NotifyCenter.h>
#include <Foundation/Dispatch.h>
#include <Foundation/NSBundle.h>
#include <Runtime/RuzuzSubstrate.h>
#include <SimulatedDevice/SystemLog.h>
#include <StatusItems.h>

#include <functional>

namespace tamsio {

// Filled by MSHookMessageEx when the hooks below are installed; the replacements call the previous
// behaviour through these.
IMP original_applicationDidFinishLaunching;
IMP original_batteryStatusDidChange;

namespace {

    // Every added method gets the declared type of a method without arguments and without result.
    constexpr const char* kAddedMethodType = "v@:";

    // Looks the class up by name and replaces the selector's implementation, writing the previous
    // one into *original.
    void hook(const char* className, const char* selector, IMP replacement, IMP* original)
    {
        MSHookMessageEx(objc_getClass(className), selector, replacement, original);
    }

    void add(const char* className, const char* selector, IMP implementation)
    {
        platform::addMethod(objc_getClass(className), selector, implementation, kAddedMethodType);
    }

    // These adapters drop every argument of the CFNotification callback signature and run the
    // argument-less action.
    void initPrefsCallback(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) { initPrefs(); }
    void openSettingsCallback(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef)
    {
        openSettings();
    }
    void respringDeviceCallback(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef)
    {
        respringDevice();
    }

    void observe(const char* name, CFNotificationCallback callback, CFNotificationSuspensionBehavior behaviour)
    {
        // No observer and no object are given, so any post of name on the Darwin center runs
        // callback.
        CFNotificationCenterAddObserver(
            CFNotificationCenterGetDarwinNotifyCenter(), nullptr, callback, name, nullptr, behaviour);
    }

    // A settings file that is there but unreadable is left for the settings pane to keep aside; the
    // tweak runs on its defaults meanwhile and says why.
    platform::ReadResult<platform::Value> readSettings()
    {
        auto settings = platform::readDictionary(kSettingsFilePath);
        if (settings.isUnreadable())
            platform::systemLog("tamsio", "settings file unreadable (" + settings.error() + "); using defaults");
        return settings;
    }

    void hookBatteryView()
    {
        hook("_UIBatteryView", "_currentlyShowsPercentage", replaced_currentlyShowsPercentage,
            &original_currentlyShowsPercentage);
        hook("_UIBatteryView", "_shouldShowBolt", replaced_shouldShowBolt, &original_shouldShowBolt);
    }

    void hookBatteryItemView()
    {
        hook("UIStatusBarBatteryItemView", "_updateAccessoryImage", replaced_updateAccessoryImage,
            &original_updateAccessoryImage);
        hook("UIStatusBarBatteryItemView", "contentsImage", replaced_contentsImage, &original_contentsImage);
        add("UIStatusBarBatteryItemView", "createBlankImageSet", _createBlankImageSet);
    }

    void installVersionHooks()
    {
        // The status-bar post replacement is chosen by version: below 9.3 the base one, 9.3 to 9.x
        // the 93 one, then one each for 10.x, 11.x, 12.x and 13.0 and above. For example, "12.4"
        // is below 13.0 but not below 12.0, so it gets the 12 replacement.
        constexpr const char* post = "statusBarStateAggregatorDidFinishPost:withData:actions:";
        if (!systemVersionBelow("11.0"))
            hookBatteryView();

        if (systemVersionBelow("10.0")) {
            if (systemVersionBelow("9.3"))
                hook("SBStatusBarStateProvider", post, replaced_statusBarStateAggregatorDidFinishPostwithData,
                    &original_statusBarStateAggregatorDidFinishPostwithData);
            else
                hook("SBStatusBarStateProvider", post, replaced_statusBarStateAggregatorDidFinishPostwithData93,
                    &original_statusBarStateAggregatorDidFinishPostwithData93);
        } else if (!systemVersionBelow("13.0")) {
            hook("SBStatusBarStateProvider", post, replaced_statusBarStateAggregatorDidFinishPostwithData13,
                &original_statusBarStateAggregatorDidFinishPostwithData13);
        } else if (!systemVersionBelow("12.0")) {
            hook("SBStatusBarStateProvider", post, replaced_statusBarStateAggregatorDidFinishPostwithData12,
                &original_statusBarStateAggregatorDidFinishPostwithData12);
        } else if (!systemVersionBelow("11.0")) {
            hook("SBStatusBarStateProvider", post, replaced_statusBarStateAggregatorDidFinishPostwithData11,
                &original_statusBarStateAggregatorDidFinishPostwithData11);
        } else {
            hook("SBStatusBarStateProvider", post, replaced_statusBarStateAggregatorDidFinishPostwithData10,
                &original_statusBarStateAggregatorDidFinishPostwithData10);
        }

        // updateBatteryString is added only from 10.0, while the two methods below are added on
        // every version.
        if (!systemVersionBelow("10.0"))
            add("SpringBoard", "updateBatteryString", _updateBatteryString);
        add("SBStatusBarStateProvider", "retrieveBatteryCapacity", _retrieveBatteryCapacity);
        add("SBStatusBarStateProvider", "createBatteryString", _createBatteryString);

        // The lock-screen charging view is hooked below 9.0 or on 9.x, each with its own class and
        // selector; from 10.0 neither is hooked, but the fill view below is hooked on every
        // version.
        if (systemVersionBelow("9.0"))
            hook("SBLockScreenBatteryChargingView",
                "setChargePercentage:detailed:", replaced_setChargePercentagedetailed,
                &original_setChargePercentagedetailed);
        else if (systemVersionBelow("10.0"))
            hook("_SBLockScreenSingleBatteryChargingView",
                "setPrimaryChargePercentage:isCharging:detailed:", replaced_setPrimaryChargePercentage,
                &original_setPrimaryChargePercentage);
        hook("SBLockScreenBatteryFillView", "setChargePercentage:", replaced_setChargePercentage,
            &original_setChargePercentage);

        hookBatteryItemView();
    }

    void installSpringBoardSet()
    {
        // Clearing the archives runs on a global queue, so SpringBoard's start-up does not wait on
        // the deletions.
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), removeTempFiles);
        // Everything up to readSettings is installed even when the tweak is off, so the settings
        // pane can be opened and respring requests are handled.
        observe(OpenSettingsPaneNotification, openSettingsCallback, CFNotificationSuspensionBehaviorCoalesce);
        add("SpringBoard", "retrieveIOKitData:", _retrieveIOKitData);
        hook("SpringBoard", "applicationDidFinishLaunching:", replaced_applicationDidFinishLaunching,
            &original_applicationDidFinishLaunching);
        hook("SBLockScreenManager", "_setUILocked:", replaced_setUILocked, &original_setUILocked);

        auto settings = readSettings();
        const platform::Value* enabled = settings ? settings->find(SettingsKey::enabled) : nullptr;
        // A missing or unreadable file, or a file with no enabled key, returns here with
        // tmTweakEnabled still false. A key that reads false sets it false and returns just below.
        if (!enabled)
            return;
        tmTweakEnabled = enabled->boolValue();
        if (!tmTweakEnabled)
            return;

        // The windows and the settings globals are set up before any hook that reads them is
        // installed.
        averageArray = std::make_shared<SampleWindow>();
        averageArray2 = std::make_shared<SampleWindow>();
        initPrefs();
        hook("SpringBoard", "batteryStatusDidChange:", replaced_batteryStatusDidChange,
            &original_batteryStatusDidChange);
        add("SpringBoard", "respringDevice", respringDeviceMethod);
        observe(SettingsChangedNotification, initPrefsCallback, CFNotificationSuspensionBehaviorCoalesce);
        installVersionHooks();
    }

    void installAppSet()
    {
        auto settings = readSettings();
        const platform::Value* enabled = settings ? settings->find(SettingsKey::enabled) : nullptr;
        // This path reads three settings once and registers no settings observer, so later changes
        // to them are not read here.
        if (!enabled || !enabled->boolValue())
            return;
        showChargingIndicator = (*settings)[SettingsKey::showChargingIndicator].intValue();
        hideBatterySymbol = (*settings)[SettingsKey::hideBatterySymbol].intValue();
        hideBatterySymbol2 = (*settings)[SettingsKey::hideBatterySymbol2].intValue();

        if (!systemVersionBelow("11.0"))
            hookBatteryView();
        // Below 7.0 the item view is hooked through contentsImageForStyle:; from 7.0 the same set
        // SpringBoard uses is hooked.
        if (systemVersionBelow("7.0"))
            hook("UIStatusBarBatteryItemView", "contentsImageForStyle:", replaced_contentsImageForStyle,
                &original_contentsImageForStyle);
        else
            hookBatteryItemView();
    }

}

std::string systemVersion()
{
    // UIDevice is asked on every call, so each systemVersionBelow check queries it again.
    auto device = platform::sendClassMessage(objc_getClass("UIDevice"), "currentDevice").object();
    return platform::sendMessage(device, "systemVersion").value().stringValue();
}

bool systemVersionBelow(const char* version)
{
    // Only Ascending counts as below. For example, "13.3" against "13.0" is not Ascending, so the
    // result is false; "9.3.5" against "10.0" compares 9 with 10 and is below.
    return platform::compareNumerically(systemVersion(), version) == platform::ComparisonResult::Ascending;
}

void initialize()
{
    auto bundle = NSBundle::mainBundle();
    // A process without a main bundle, or with an empty identifier, installs nothing.
    std::string bundleIdentifier = bundle ? bundle->bundleIdentifier() : std::string();
    if (bundleIdentifier == "com.apple.springboard")
        installSpringBoardSet();
    else if (!bundleIdentifier.empty())
        installAppSet();
}

void initPrefs()
{
    // A missing or unreadable file becomes an empty dictionary, so every key falls back to its
    // default.
    platform::Value settings = readSettings().value_or(platform::Value(platform::Dictionary {}));
    // A missing key reads as the default the pane would have written for it.
    auto read = [&](const char* key) {
        const platform::Value* value = settings.find(key);
        return value ? value->intValue() : settingsDefault(key).intValue();
    };
    statusBarSwitch = read(SettingsKey::statusType);
    statusBarSwitch2 = read(SettingsKey::statusType2);
    statusBarSwitch21 = read(SettingsKey::statusType21);
    statusBarSwitch22 = read(SettingsKey::statusType22);
    showChargingIndicator = read(SettingsKey::showChargingIndicator);
    hideBatterySymbol = read(SettingsKey::hideBatterySymbol);
    hideBatterySymbol2 = read(SettingsKey::hideBatterySymbol2);
    iUnit = read(SettingsKey::iUnit);
    xAverage = read(SettingsKey::xAverage);

    // Only the pane's choices are mapped (once: a size is never taken for a choice); any other value
    // is the window size itself.
    for (const AverageWindow& window : kAverageWindows) {
        // Stopping at the first match keeps a size that was just mapped from being compared with a
        // later choice.
        if (xAverage == window.choice) {
            xAverage = window.size;
            break;
        }
    }
}

void openSettings()
{
    // "Tamsio" holds nothing that the host-allowed set would escape.
    const std::string encodedName = "Tamsio";
    std::string address;
    // With the organizer library present, the pane lives under the organizer's group: its
    // TweaksName value, percent-encoded, or "Tweaks" when that key or the organizer's file is
    // absent.
    if (platform::fileExists(kOrganizerLibrary)) {
        platform::Value organizer
            = platform::readDictionary(OrganizerPreferencesFile).value_or(platform::Value(platform::Dictionary {}));
        // The group name is another tweak's value: encoded, it can only ever name the group.
        if (const platform::Value* tweaksName = organizer.find("TweaksName"))
            address
                = "prefs:root=" + platform::percentEncodedComponent(tweaksName->description()) + "&path=" + encodedName;
        else
            address = "prefs:root=Tweaks&path=" + encodedName;
    } else {
        address = "prefs:root=" + encodedName;
    }
    auto application = platform::sendClassMessage(objc_getClass("UIApplication"), "sharedApplication").object();
    // Opened with empty options and no completion handler.
    platform::sendMessage(application, "openURL:options:completionHandler:",
        { platform::Value(address), platform::Value(platform::Dictionary {}), nullptr });
}

void respringDevice()
{
    auto service = platform::sendClassMessage(objc_getClass("FBSystemService"), "sharedInstance").object();
    // The argument true is passed as exitAndRelaunch:'s only argument.
    platform::sendMessage(service, "exitAndRelaunch:", { true });
}

// Method form of respringDevice for the added respringDevice selector; it returns an empty value.
MessageValue respringDeviceMethod(const id&, SEL, const MessageArguments&)
{
    respringDevice();
    return {};
}

void removeTempFiles()
{
    std::string folder = ArchivesFolder;
    // Each entry's path is the folder joined with "/"; the outcome of each removal is not checked.
    for (auto& entry : platform::contentsOfDirectory(folder))
        platform::removeItem(folder + "/" + entry);
}

MessageValue replaced_applicationDidFinishLaunching(const id& self, SEL cmd, const MessageArguments& arguments)
{
    // The original launch runs first. Only then are self stored and the respring observer
    // registered, so respring posts arriving before launch finishes have no observer.
    original_applicationDidFinishLaunching(self, cmd, arguments);
    springBoardInstance = self;
    observe(RespringNotification, respringDeviceCallback, CFNotificationSuspensionBehaviorDeliverImmediately);
    return {};
}

MessageValue replaced_batteryStatusDidChange(const id& self, SEL cmd, const MessageArguments& arguments)
{
    // The reading is requested before the original handler runs, with the first argument or an
    // empty value when there is none. The original handler's result is what the caller gets.
    platform::sendMessage(self, "retrieveIOKitData:", { arguments.empty() ? platform::MessageValue() : arguments[0] });
    return original_batteryStatusDidChange(self, cmd, arguments);
}

}
