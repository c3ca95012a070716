#pragma once

// Lays out a device root: the platform's folders, the simulated hardware (".device/device.plist" and
// the battery controller's registry entry) and the package files. Safe to run again and again: it
// creates only what is missing and never touches the owner's data (settings, history, hardware
// edits), but it installs the package files afresh each time.

#include "BuildPaths.h"

#include <Foundation/Value.h>

#include <iosfwd>

namespace device {

// The device plist of a fresh device: a phone on iOS 13.3 in en_US.
platform::Value defaultDeviceSettings();
// The registry entry of a fresh device's battery: a worn battery, discharging at 57 %.
platform::Value defaultPowerSourceEntry();
// The accessory list of a new device: the phone's own battery, which the framework lists too.
platform::Value defaultAccessories();

// Lays out the current device root. Progress and warnings (a build product that is not built yet)
// go to `log`, errors to `errors`; false when something could not be laid out.
bool layOutDevice(const BuildPaths&, std::ostream& log, std::ostream& errors);

}
