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

// What the subcommands do, writing to the streams given; each returns the exit status, 0 or 1 for an
// error (which `err` explains and after which the list is unchanged). `fields` are FIELD=VALUE words.
int listAccessories(std::ostream& out, std::ostream& err);
int addAccessory(const std::string& name, const std::vector<std::string>& fields, std::ostream& err);
int changeAccessory(const std::string& name, const std::vector<std::string>& fields, std::ostream& err);
// All names must be connected, or nothing is removed.
int removeAccessories(const std::vector<std::string>& names, std::ostream& err);

}
