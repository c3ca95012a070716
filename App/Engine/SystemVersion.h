#pragma once

// The device's hardware model identifier and the app's version. One shared object; creating a new
// one makes it the shared one.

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
