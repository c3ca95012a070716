#pragma once

// SpringBoard's classes in the object runtime, with SpringBoard's own behaviour, for the springboard
// host and for tweaks that hook them:
//
// - SpringBoard: applicationDidFinishLaunching:, batteryStatusDidChange: (keeps the power-source
//   dictionary and has the aggregator post new status-bar data);
// - SBStatusBarStateAggregator (sharedInstance, _updateAllInternalBatteryItems, _updateBatteryItems,
//   _updateTimeItems): fills the status-bar data of the running version and posts it to the provider;
// - SBStatusBarStateProvider (sharedInstance, statusBarStateAggregatorDidFinishPost:withData:actions:):
//   shows the battery percentage and text of the data in the status bar and redraws the battery
//   item (UIStatusBarBatteryItemView: its charging accessory and its symbol image);
// - SBLockScreenManager (_setUILocked:) and the lock-screen charging views;
// - FBSystemService (exitAndRelaunch:), which hands over to the host's relaunch handler.
//
// UIKit's runtime classes are registered first.

#include <Runtime/Runtime.h>

#include <functional>
#include <string>

namespace platform {

void registerSpringBoardClasses();

// The SpringBoard application object (also UIApplication's sharedApplication in SpringBoard).
id springBoardApplication();
// The one instance of a class that SpringBoard keeps (sharedInstance).
id sharedInstanceOf(const char* className);

// SpringBoard driven as a phone's power system and clock drive it: a battery-status event
// (batteryStatusDidChange: with the battery's registry entry) now and whenever the device's battery
// changes, and new status-bar data whenever the clock's minute changes. The host calls it once, when
// SpringBoard has launched.
void followPowerSourceAndClock();
// One battery-status event with the registry entry as it stands.
void sendBatteryStatusEvent();

// What FBSystemService's exitAndRelaunch: does; the host restarts its process.
void setRelaunchHandler(std::function<void()>);

// What the status bar and the lock screen show, as SpringBoard last drew them.
struct SpringBoardScreen {
    bool posted { false };
    int batteryPercent { 0 };
    std::string batteryText;
    // The status bar's battery symbol: drawn as an empty image, and its charging accessory.
    bool batterySymbolBlank { false };
    bool chargingAccessoryShown { false };
    bool locked { false };
    bool chargingViewShown { false };
    int lockScreenPercent { 0 };
};
SpringBoardScreen springBoardScreen();

}
