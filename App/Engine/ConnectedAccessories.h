#pragma once

// Helpers of the accessory listing (BatteryDataManager::refreshAccessories).

#include <Runtime/Runtime.h>

#include <string>
#include <vector>

// The names of the instance variables that the class itself declares (not its superclasses'), in
// the runtime's order; empty for a missing class.
std::vector<std::string> ivarNamesOfClass(Class);
