#include "SystemVersion.h"

#include <Darwin/Sysctl.h>
#include <Foundation/Dispatch.h>
#include <Foundation/NSBundle.h>

#include <mutex>
#include <vector>

namespace {

std::mutex s_lock;
std::shared_ptr<SystemVersion> s_shared;
dispatch_once_t s_onceToken;

}

std::shared_ptr<SystemVersion> SystemVersion::create()
{
    auto object = std::make_shared<SystemVersion>();
    std::lock_guard guard(s_lock);
    s_shared = object;
    return object;
}

std::shared_ptr<SystemVersion> SystemVersion::sharedInstance()
{
    {
        std::lock_guard guard(s_lock);
        if (s_shared)
            return s_shared;
    }
    dispatch_once(&s_onceToken, [] { create(); });
    std::lock_guard guard(s_lock);
    return s_shared;
}

std::string SystemVersion::platform() const
{
    size_t size = 0;
    sysctlbyname("hw.machine", nullptr, &size, nullptr, 0);
    if (size == 0)
        return {};
    std::vector<char> buffer(size);
    if (sysctlbyname("hw.machine", buffer.data(), &size, nullptr, 0) != 0)
        return {};
    buffer.back() = '\0';
    return std::string(buffer.data());
}

platform::Value SystemVersion::appVersion() const
{
    auto bundle = NSBundle::mainBundle();
    return bundle ? bundle->objectForInfoDictionaryKey("CFBundleShortVersionString") : platform::Value();
}
