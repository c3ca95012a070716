/*
 * Answers sysctlbyname for "hw.machine" alone and builds the device's uname; both read the model
 * from device settings.
 */
#include "Sysctl.h"

#include <SimulatedDevice/DeviceSettings.h>

#include <cstring>

extern "C" int sysctlbyname(const char* name, void* oldp, size_t* oldlenp, void*, size_t)
{
    if (!name || std::strcmp(name, "hw.machine") != 0 || !oldlenp)
        return -1;
    std::string machine = platform::DeviceSettings::string("model", "iPhone10,3");
    size_t needed = machine.size() + 1;
    if (!oldp) {
        *oldlenp = needed;
        return 0;
    }
    // A short buffer is refused, not cut: "iPhone10,3" needs 11 bytes with its NUL, so a *oldlenp
    // of 10 returns -1.
    if (*oldlenp < needed)
        return -1;
    std::memcpy(oldp, machine.c_str(), needed);
    *oldlenp = needed;
    return 0;
}

namespace platform {

DeviceUname deviceUname()
{
    return { "Darwin", DeviceSettings::string("name", "iPhone"), "19.0.0", "Darwin Kernel Version 19.0.0",
        DeviceSettings::string("model", "iPhone10,3") };
}

}
