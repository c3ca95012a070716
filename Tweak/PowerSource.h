#pragma once

// The tweak's power-source reading inside SpringBoard (`retrieveIOKitData:`, added to SpringBoard):
// the registry entry comes from SpringBoard's own dictionary, from IOKit opened at run time, or on
// iOS 10 from the pane's ioreg.sh script; then the caps, then the one upload of the run.

#include <Base/Value.h>
#include <PackageLayout.h>
#include <Runtime/Runtime.h>

#include <map>
#include <string>

namespace tamsio {

// One reading, as retrieveIOKitData: does it; `handedIn` is null when no dictionary was given.
void retrievePowerSource(const id& springBoard, const platform::Value& handedIn);

// The registry tool's text as key/value strings: blanks, tabs, bars and quotes dropped, lines with
// exactly one "=" kept, a later key winning.
std::map<std::string, std::string> parseIoregOutput(const std::string& output);

// The current as decimal text from the script's "InstantAmperage" value, which prints a negative
// current as the unsigned 64-bit value of its two's complement.
std::string instantAmperageFromIoreg(const std::string& value);

}
