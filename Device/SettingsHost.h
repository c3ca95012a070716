#pragma once

// `tamsio-device settings [--pane NAME]`: the Settings application on the device with the tweak's
// pane open. It runs the tweak loader, loads the pane bundle's library and principal class, and takes
// commands: rows (the rows and their values), set KEY VALUE, press ID, serve N, wait N, quit.

namespace device {

void registerSettingsHost();

}
