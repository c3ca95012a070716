#pragma once

// Prints a registry entry in the layout of the platform's registry tool, which the settings pane's
// `ioreg.sh` relies on:
//
//     +-o AppleSmartBattery  <class AppleSmartBattery, id 0x100000254, registered, matched, active, busy 0 (0 ms),
//     retain 7>
//         | {
//         |   "AppleRawCurrentCapacity" = 1393
//         |   "BatteryData" = {"CycleCount"=412,"Voltage"=3870}
//         |   "InstantAmperage" = 18446744073709551116
//         |   "IsCharging" = No
//         |   "Serial" = "C0183450ABCDEFGH1"
//         | }
//
// Registry numbers are unsigned 64-bit, so a negative number prints as its two's complement.

#include <Base/Value.h>

#include <string>

namespace device {

// The text of one value as the tool shows it inside an entry.
std::string registryValueText(const platform::Value&);
// The whole entry: header line, then one line per property, keys in sorted order.
std::string registryEntryText(const std::string& className, const platform::Value& properties);

}
