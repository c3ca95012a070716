#include "SystemVersion.h"

#include <Base/SharedInstance.h>
#include <Darwin/Sysctl.h>
#include <Foundation/NSBundle.h>

#include <vector>

namespace {

platform::SharedInstance<SystemVersion> s_shared;

}

std::shared_ptr<SystemVersion> SystemVersion::create()
{
    return s_shared.registered(std::make_shared<SystemVersion>());
}

std::shared_ptr<SystemVersion> SystemVersion::sharedInstance() { return s_shared.get(&create); }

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
