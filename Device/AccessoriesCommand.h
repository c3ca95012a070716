#pragma once

// `tamsio-device accessories`: lists, adds, changes and removes the accessories connected to the
// device, which the accessory framework reports to the app at its next listing.
//
//     tamsio-device accessories
//     tamsio-device accessories add "Apple Watch" group=Watch percentCharge=80 charging=yes
//     tamsio-device accessories set "Apple Watch" percentCharge=75
//     tamsio-device accessories remove "Apple Watch"

#include <ostream>
#include <string>
#include <vector>

namespace device {

void registerAccessoriesCommand();

// The command itself, writing to the streams given; returns the exit status (0, 1 for an error, 2
// for a usage error).
int accessoriesCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}
