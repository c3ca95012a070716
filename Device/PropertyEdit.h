#pragma once

// Edits of a hardware file of the device given on the command line as KEY=VALUE words, as
// `tamsio-device battery set` and `device set` take them. Each key must be one the file knows
// (HardwareKeys.h) and each value of that key's kind:
//
//     Temperature=2500      an integer key (also negative: InstantAmperage=-500)
//     screenScale=2.5       a number key
//     IsCharging=yes        a boolean key (true/false, yes/no, on/off, 1/0)
//     urlSchemes=[fb,mail]  a list key ([] is empty)
//     locale=de_DE          a text key ("quotes" are taken off)
//     BatteryData.Voltage=3800   an entry of a dictionary
//     Serial=               removes the key

#include "HardwareKeys.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device {

struct PropertyAssignment {
    std::string key;
    // Empty: remove the key.
    std::string text;
};

// nullopt when the word is no assignment (no "=", or nothing before it).
std::optional<PropertyAssignment> parseAssignment(std::string_view word);

// Applies the assignments to the file and writes it atomically. Nothing is written when a word is no
// assignment, names a key the file does not know or gives a value of the wrong kind, or when the file
// is missing or not a readable dictionary (a broken file stays as it is for its owner to look at);
// the failure then says why.
platform::Outcome editHardwareFile(const HardwareFile&, const std::vector<std::string>& words);

}
