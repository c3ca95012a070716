#pragma once

// The device's hardware model identifier and the app's version (one shared object; creating a new
// one makes it the shared one), and the facts of the device the pages lay themselves out by: the
// system's version and the screen's longer side.

#include <Base/Value.h>

#include <memory>
#include <string>

class SystemVersion : public std::enable_shared_from_this<SystemVersion> {
public:
    static std::shared_ptr<SystemVersion> sharedInstance();
    // Creates an object and registers it as the shared one.
    static std::shared_ptr<SystemVersion> create();

    SystemVersion() = default;
    SystemVersion(const SystemVersion&) = delete;
    SystemVersion& operator=(const SystemVersion&) = delete;

    // The kernel's "hw.machine", read anew at every call.
    std::string platform() const;
    // "CFBundleShortVersionString" of the main bundle as stored (null where missing).
    platform::Value appVersion() const;
};

// Whether the system's version (the device's "iOS" version, as "9.3.5") is numerically below `version`.
bool systemVersionBelow(const char* version);

// The longer side of the main screen in points, whichever way the device is held.
double longerScreenSide();
