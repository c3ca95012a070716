#pragma once

// What the device's hosts share at start: a program bundle with its identifier, the clock of a
// scripted run, the main thread.

#include <string>

namespace platform {
class HostCommands;
}

namespace device {

// Makes `bundlePath` (created with an Info.plist naming `identifier` when missing) the main bundle,
// installs the manual clock for a scripted run and claims the main thread. Returns whether the run is
// scripted.
bool prepareHostProcess(const std::string& bundlePath, const std::string& identifier);

// `serve N`: runs the main loop for N real seconds (1 without N, at most an hour), so the host
// answers notifications other programs post meanwhile.
void addServeCommand(platform::HostCommands& commands);

}
