#pragma once

// `tamsio-device accessories`: lists, adds, changes and removes the accessories connected to the
// device, which the accessory framework reports to the app at its next listing.
//
//     tamsio-device accessories
//     tamsio-device accessories add "Apple Watch" group=Watch percentCharge=80 charging=yes
//     tamsio-device accessories set "Apple Watch" percentCharge=75
//     tamsio-device accessories remove "Apple Watch"

#include <Base/Failure.h>

#include <ostream>
#include <string>
#include <vector>

namespace device {

void registerAccessoriesCommand();

// What the subcommands do. The list writes to the streams given (its warnings to `err`) and returns
// the exit status. A change is done or fails with its reason, after which the list is unchanged;
// `fields` are FIELD=VALUE words.
int listAccessories(std::ostream& out, std::ostream& err);
platform::Outcome addAccessory(const std::string& name, const std::vector<std::string>& fields);
platform::Outcome changeAccessory(const std::string& name, const std::vector<std::string>& fields);
// All names must be connected, or nothing is removed.
platform::Outcome removeAccessories(const std::vector<std::string>& names);
// 0 when done; 1 after "error: REASON" on `err`.
int exitStatus(const platform::Outcome&, std::ostream& err);

}
