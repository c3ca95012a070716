#pragma once

// The subcommands of `tamsio-device`. Each tool or host registers itself with registerSubcommand()
// from a function of its own file; main() calls those functions from one explicit list
// (registerAllSubcommands in main.cpp), which is where a new host gets its line. A handler takes
// the words after the subcommand's name and returns the process's exit status. The device root is
// set (and exported as TAMSIO_DEVICE_ROOT) before any handler runs.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace device {

using SubcommandHandler = std::function<int(std::vector<std::string> arguments)>;

// `help` is a one-line summary such as "ioreg: print the battery's registry entry".
void registerSubcommand(std::string name, std::string help, SubcommandHandler);

// The handler's exit status, or nullopt when no subcommand has that name.
std::optional<int> runSubcommand(const std::string& name, std::vector<std::string> arguments);
// One line per subcommand, in registration order.
std::string subcommandHelp();

}
