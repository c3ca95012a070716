#pragma once

// The kernel variables and system identification the system reads: "hw.machine" through
// sysctlbyname, and uname's machine field, both giving the device's model from its settings.

#include <cstddef>
#include <string>

extern "C" {
// Only "hw.machine" is known. With a null buffer the needed size (with the terminating NUL) is
// stored in *oldlenp; otherwise at most *oldlenp bytes are copied. Returns 0, or -1 for an unknown
// name or a buffer that is too small.
int sysctlbyname(const char* name, void* oldp, size_t* oldlenp, void* newp, size_t newlen);
}

namespace platform {

struct DeviceUname {
    std::string sysname;
    std::string nodename;
    std::string release;
    std::string version;
    std::string machine;
};

// The device's uname (the host's own uname describes the host, not the simulated phone).
DeviceUname deviceUname();

}
