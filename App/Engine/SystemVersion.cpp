/*
 * Device and app facts. One SystemVersion is shared through a SharedInstance holder that create
 * registers into. The hardware model comes from sysctl, and the app version from the main bundle's
 * Info.plist. The free functions read the system version and the screen size on every call.
 */
#include "SystemVersion.h"

#include <Base/NumericCompare.h>
#include <Base/SharedInstance.h>
#include <Darwin/Sysctl.h>
#include <Foundation/NSBundle.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIScreen.h>

#include <algorithm>
#include <vector>

namespace {

platform::SharedInstance<SystemVersion> s_sharedSystemVersion;

}

std::shared_ptr<SystemVersion> SystemVersion::create()
{
    // Registering replaces any object registered earlier, so later sharedInstance calls return
    // this new one.
    return s_sharedSystemVersion.registered(std::make_shared<SystemVersion>());
}

// create is passed to the holder as the way to make an object.
std::shared_ptr<SystemVersion> SystemVersion::sharedInstance() { return s_sharedSystemVersion.get(&create); }

std::string SystemVersion::platform() const
{
    size_t size = 0;
    // The first call asks only for the size, which includes the terminating NUL.
    sysctlbyname("hw.machine", nullptr, &size, nullptr, 0);
    if (size == 0)
        return {};
    std::vector<char> buffer(size);
    if (sysctlbyname("hw.machine", buffer.data(), &size, nullptr, 0) != 0)
        return {};
    // Terminates the text even if the kernel's value filled the buffer without a NUL.
    buffer.back() = '\0';
    return std::string(buffer.data());
}

platform::Value SystemVersion::appVersion() const
{
    auto bundle = NSBundle::mainBundle();
    return bundle ? bundle->objectForInfoDictionaryKey("CFBundleShortVersionString") : platform::Value();
}

bool systemVersionBelow(const char* version)
{
    // Only Ascending counts, so a system version equal to `version` is not below it.
    return platform::compareNumerically(UIDevice::currentDevice()->systemVersion(), version)
        == platform::ComparisonResult::Ascending;
}

double longerScreenSide()
{
    CGRect bounds = UIScreen::mainScreen()->bounds();
    return std::max(bounds.width(), bounds.height());
}
