#include "HostSupport.h"

#include <UIKit/HostCommands.h>

#include <Foundation/FileSystem.h>
#include <Foundation/NSBundle.h>
#include <Foundation/PropertyList.h>

#include <cstdio>

namespace device {

bool prepareHostProcess(const std::string& bundlePath, const std::string& identifier)
{
    // Unbuffered input: a host that relaunches itself leaves the unread rest of its script to its successor.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::string info = bundlePath + "/Info.plist";
    if (!platform::readDictionary(info)) {
        platform::createDirectories(bundlePath);
        platform::writePropertyListAtomically(info, platform::Dictionary { { "CFBundleIdentifier", identifier } });
    }
    NSBundle::setMainBundle(std::make_shared<NSBundle>(bundlePath));

    return platform::prepareHostRun();
}

}
