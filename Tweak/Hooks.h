#pragma once

// Every method the tweak replaces or adds, with the saved implementation of each replaced one.
// initialize installs them; each replacement calls its own saved implementation.

#include <Runtime/Runtime.h>

namespace tamsio {

using platform::MessageArguments;
using platform::MessageValue;

#define TAMSIO_HOOK(name)                                                                                              \
    extern IMP original_##name;                                                                                        \
    MessageValue replaced_##name(const id& self, SEL cmd, const MessageArguments& arguments);
#define TAMSIO_ADDED(name) MessageValue _##name(const id& self, SEL cmd, const MessageArguments& arguments);

// Start-up: SpringBoard's launch and battery events.
TAMSIO_HOOK(applicationDidFinishLaunching)
TAMSIO_HOOK(batteryStatusDidChange)
MessageValue respringDeviceMethod(const id& self, SEL cmd, const MessageArguments& arguments);

// The reading.
TAMSIO_ADDED(retrieveIOKitData)
TAMSIO_ADDED(updateBatteryString)

// The status text.
TAMSIO_ADDED(retrieveBatteryCapacity)
TAMSIO_ADDED(createBatteryString)

// Status-bar data and battery symbol.
TAMSIO_HOOK(currentlyShowsPercentage)
TAMSIO_HOOK(shouldShowBolt)
TAMSIO_HOOK(statusBarStateAggregatorDidFinishPostwithData13)
TAMSIO_HOOK(statusBarStateAggregatorDidFinishPostwithData12)
TAMSIO_HOOK(statusBarStateAggregatorDidFinishPostwithData11)
TAMSIO_HOOK(statusBarStateAggregatorDidFinishPostwithData10)
TAMSIO_HOOK(statusBarStateAggregatorDidFinishPostwithData93)
TAMSIO_HOOK(statusBarStateAggregatorDidFinishPostwithData)
TAMSIO_HOOK(updateAccessoryImage)
TAMSIO_HOOK(contentsImage)
TAMSIO_HOOK(contentsImageForStyle)
TAMSIO_ADDED(createBlankImageSet)

// Lock screen, lock and unlock.
TAMSIO_HOOK(setChargePercentagedetailed)
TAMSIO_HOOK(setPrimaryChargePercentage)
TAMSIO_HOOK(setChargePercentage)
TAMSIO_HOOK(setUILocked)

#undef TAMSIO_HOOK
#undef TAMSIO_ADDED

// A replacement's call of the implementation it replaced; a method that had none answers nothing.
inline MessageValue callOriginal(IMP original, const id& self, SEL cmd, const MessageArguments& arguments)
{
    return original ? original(self, cmd, arguments) : MessageValue();
}

}
