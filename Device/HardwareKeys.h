#pragma once

// The keys that the device's hardware files take, with the kind of value each holds and the value a
// new device starts with: `tamsio-device init` writes the defaults, and `battery set` and `device set`
// refuse a mistyped key or a value of the wrong kind (and list the keys they know) instead of storing
// something no program reads. A stand-in that reads a new key of ".device/device.plist" gets a line in
// deviceSettingsFile() (HardwareKeys.cpp).
//
// Keys of nested dictionaries are written with dots: "BatteryData.CycleCount".

#include <Base/Failure.h>
#include <Base/Value.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device {

enum class ValueKind {
    Boolean, // true/false, yes/no, on/off, 1/0
    Integer, // a whole number of 64 bits
    Number, // a whole number or a decimal fraction
    Text, // any text; "quotes" around it are taken off
    TextList, // [a,b,c]
    Json, // a JSON array or object, for values no simpler form can give
    Dictionary, // set through its own keys (KEY.SUBKEY=VALUE), or removed with KEY=
};

struct HardwareKey {
    std::string name;
    ValueKind kind;
    // What init writes on a new device; null for a key it leaves out (the reader's own default holds)
    // and for a dictionary, which is made of its entries' defaults.
    platform::Value defaultValue;
    std::string meaning;
    // A further check of a value of the right kind: the reason it is refused, or nullopt. Empty: any
    // value of the kind will do.
    std::function<std::optional<std::string>(const platform::Value&)> check {};
};

struct HardwareFile {
    std::string devicePath;
    // "battery" or "device", as the command line names the file.
    std::string command;
    std::vector<HardwareKey> keys;

    const HardwareKey* key(std::string_view name) const;
    // The file of a new device: every key's default, entries of dictionaries inside their dictionary.
    platform::Value defaults() const;
    // The keys as `--help` and a refused key list them: "  Temperature  integer  centi-degrees Celsius".
    std::string keyList() const;
};

// ".device/registry/IOPMPowerSource.plist": the battery controller's registry entry.
const HardwareFile& batteryRegistryFile();
// ".device/device.plist": model, system version, screen, locale, time zone and the platform's settings.
const HardwareFile& deviceSettingsFile();
// ".device/accessories.plist": the connected accessories, which `tamsio-device accessories` edits.
const HardwareFile& accessoriesFile();
// The files init lays out, each where there is none yet.
std::vector<const HardwareFile*> hardwareFiles();

// The value `text` gives for a key of `kind`, or a failure whose reason follows the key's name
// ("takes a whole number, not ...").
platform::Expected<platform::Value> valueOfKind(ValueKind kind, std::string_view text);
std::string kindName(ValueKind);

}
