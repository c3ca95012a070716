#pragma once

// The accessories connected to the simulated device, kept in ".device/accessories.plist" of the root:
// a dictionary whose "devices" array lists one dictionary per device, in the order the accessory
// framework reports them:
//
//     name            text, unique on the device ("Apple Watch")
//     group           text, the kind of device ("Watch"; the phone's own battery says "Internal")
//     percentCharge   integer 0...100
//     internal        boolean, true for the device's own battery
//     charging        boolean
//
// The framework stand-in reads the file at every listing; `tamsio-device accessories` edits it.

#include <Base/Failure.h>
#include <Base/Value.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::AccessoryStore {

constexpr std::string_view path = "/.device/accessories.plist";

struct Accessory {
    std::string name;
    std::string group;
    long long percentCharge { 100 };
    bool internal { false };
    bool charging { false };
    bool operator==(const Accessory&) const = default;
};

// Sets one field from its text ("percentCharge", "85"); a failure saying why for an unknown
// field or a value that does not fit it (a percentage outside 0...100, a boolean that is not
// yes/no/true/false/1/0, an empty name).
Outcome setField(Accessory&, std::string_view field, std::string_view text);

Value toValue(const Accessory&);
// An entry of the file; a failure for one that is not a dictionary with a text name or
// whose fields have the wrong types. Missing fields other than the name take their defaults.
Expected<Accessory> fromValue(const Value&);

struct Listing {
    std::vector<Accessory> devices;
    // Entries left out, each with its reason; empty for a clean file.
    std::vector<std::string> problems;
    // The file exists but is not a property-list dictionary with a "devices" array.
    bool unreadable { false };
};
// No file: no devices.
Listing read();
Outcome write(const std::vector<Accessory>&);

}
