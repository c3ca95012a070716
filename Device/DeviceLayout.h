#pragma once

// Lays out a device root: the platform's folders, the simulated hardware (each file of HardwareKeys.h
// with its keys' defaults) and the package files. Safe to run again and again: it
// creates only what is missing and never touches the owner's data (settings, history, hardware
// edits), but it installs the package files afresh each time.

#include "BuildPaths.h"

#include <iosfwd>

namespace device {

// Lays out the current device root. Progress and warnings (a build product that is not built yet)
// go to `log`, errors to `errors`; false when something could not be laid out.
bool layOutDevice(const BuildPaths&, std::ostream& log, std::ostream& errors);

}
