#pragma once

// The IOKit registry functions the system reads the battery controller through. The registry is the
// device's ".device/registry/<Service>.plist"; it is read anew at every call, so a running program
// sees `tamsio-device battery set` at its next reading. Callers look these symbols up by name at run
// time (dlsym), so they are plain C symbols; the function-pointer types below are for those callers.

#include <Foundation/CoreFoundation.h>

#include <cstdint>

using mach_port_t = uint32_t;
using kern_return_t = int;
using io_object_t = uint32_t;
using io_service_t = io_object_t;
using io_registry_entry_t = io_object_t;
using IOOptionBits = uint32_t;

constexpr kern_return_t KERN_SUCCESS = 0;
constexpr kern_return_t kIOReturnNotFound = -536870160;
constexpr io_object_t IO_OBJECT_NULL = 0;

extern "C" {
extern const mach_port_t kIOMasterPortDefault;
// A matching dictionary {"IOProviderClass": name}; the caller owns it (or hands it on).
CFMutableDictionaryRef IOServiceMatching(const char* name);
// The first service matching the dictionary, or IO_OBJECT_NULL. Consumes one reference of `matching`.
io_service_t IOServiceGetMatchingService(mach_port_t masterPort, CFDictionaryRef matching);
// Copies the service's registry properties into a new dictionary the caller releases.
kern_return_t IORegistryEntryCreateCFProperties(
    io_registry_entry_t entry, CFMutableDictionaryRef* properties, CFAllocatorRef allocator, IOOptionBits options);
kern_return_t IOObjectRelease(io_object_t object);
}

using IOServiceMatchingFunction = CFMutableDictionaryRef (*)(const char*);
using IOServiceGetMatchingServiceFunction = io_service_t (*)(mach_port_t, CFDictionaryRef);
using IORegistryEntryCreateCFPropertiesFunction
    = kern_return_t (*)(io_registry_entry_t, CFMutableDictionaryRef*, CFAllocatorRef, IOOptionBits);
using IOObjectReleaseFunction = kern_return_t (*)(io_object_t);
