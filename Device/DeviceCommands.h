#pragma once

// The device's own subcommands: init, battery, device, ioreg, notify and app.

#include <string>

namespace device {

void registerDeviceCommands();

// The installed app's executable, else the build's; empty when the app is not built.
std::string appExecutablePath();

}
