/*
 * Serves the IOKit registry calls from registry files, using a process-wide table that maps
 * handles to service names. IOServiceMatching makes a dictionary naming the service, and
 * IOServiceGetMatchingService consumes it and hands out a new handle if the service's file exists.
 * IORegistryEntryCreateCFProperties reads that file anew on each call, and IOObjectRelease forgets
 * the handle. The mutex guards only the table; file reads happen outside it.
 */
#include "IOKitLib.h"

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>

#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex s_lock;
std::map<io_object_t, std::string> s_services;
// Handles start above IO_OBJECT_NULL and grow by one per lookup, so two lookups of one service
// give two handles.
io_object_t s_nextService = 0x1000;

bool isServiceName(const std::string& name)
{
    // Service names become file names: refuse anything that could leave the registry folder.
    if (name.empty() || name.size() > 128)
        return false;
    for (char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
            return false;
    }
    return true;
}

std::string registryPath(const std::string& service) { return "/.device/registry/" + service + ".plist"; }

}

extern "C" {

const mach_port_t kIOMasterPortDefault = 0;

CFMutableDictionaryRef IOServiceMatching(const char* name)
{
    if (!name)
        return nullptr;
    return platform::createCFDictionary(platform::Value(platform::Dictionary { { "IOProviderClass", name } }));
}

io_service_t IOServiceGetMatchingService(mach_port_t, CFDictionaryRef matching)
{
    if (!matching)
        return IO_OBJECT_NULL;
    // The matching dictionary is released before the name is checked, so it is consumed on the
    // failure paths too.
    std::string name = platform::valueOf(matching)["IOProviderClass"].stringValue();
    CFRelease(matching);
    // The file's existence is checked only at lookup; a later read can still find it gone.
    if (!isServiceName(name) || !platform::fileExists(registryPath(name)))
        return IO_OBJECT_NULL;
    std::lock_guard guard(s_lock);
    io_object_t service = s_nextService++;
    s_services[service] = name;
    return service;
}

kern_return_t IORegistryEntryCreateCFProperties(
    io_registry_entry_t entry, CFMutableDictionaryRef* properties, CFAllocatorRef, IOOptionBits)
{
    if (!properties)
        return kIOReturnNotFound;
    *properties = nullptr;
    std::string name;
    {
        std::lock_guard guard(s_lock);
        auto it = s_services.find(entry);
        if (it == s_services.end())
            return kIOReturnNotFound;
        // The name is copied so the lock is released before the file is read.
        name = it->second;
    }
    // An entry file that is missing, truncated or not a dictionary has no properties to give.
    auto dictionary = platform::readDictionary(registryPath(name));
    if (!dictionary)
        return kIOReturnNotFound;
    *properties = platform::createCFDictionary(std::move(*dictionary));
    return KERN_SUCCESS;
}

kern_return_t IOObjectRelease(io_object_t object)
{
    std::lock_guard guard(s_lock);
    // Releasing an unknown handle, or one handle twice, gives kIOReturnNotFound.
    return s_services.erase(object) ? KERN_SUCCESS : kIOReturnNotFound;
}
}
