#pragma once

// `tamsio-device settings [--pane NAME]`: the Settings application on the device with the tweak's
// pane open. It runs the tweak loader, loads the pane bundle's library and principal class, and takes
// commands: rows (the rows and their values), set KEY VALUE, press ID, serve N, wait N, quit.

#include <optional>
#include <string>

namespace device {

void registerSettingsHost();

// The installed pane a Settings address names: by its bundle's name ("tamsioSettings") or by the
// name it is listed under ("Tamsio").
std::optional<std::string> paneBundlePath(const std::string& name);

}
