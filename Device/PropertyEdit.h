#pragma once

// Edits of a property-list dictionary given on the command line as KEY=VALUE words, as
// `tamsio-device battery set` and `device set` take them. The value's form gives its type:
//
//     Temperature=2500      integer (also negative: InstantAmperage=-500)
//     screenScale=2.5       real
//     IsCharging=Yes        boolean (true, false, yes, no in any case)
//     urlSchemes=[fb,mail]  array of such values ([] is empty)
//     name="42"             string (quotes force a string)
//     locale=de_DE          string (anything else)
//     Serial=               removes the key

#include <Foundation/Value.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device {

struct PropertyAssignment {
    std::string key;
    // Null: remove the key.
    platform::Value value;
};

platform::Value typedValue(std::string_view text);
// nullopt when the word is no assignment (no "=", or nothing before it).
std::optional<PropertyAssignment> parseAssignment(std::string_view word);

// Applies the assignments to the dictionary file at `devicePath` and writes it atomically. Nothing is
// written when a word is no assignment or when the file is missing or not a readable dictionary (a
// broken file stays as it is for its owner to look at); `error` then says why.
bool editPropertyList(std::string_view devicePath, const std::vector<std::string>& words, std::string& error);

}
