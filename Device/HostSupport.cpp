#include "HostSupport.h"

#include <CommandLoop/CommandArguments.h>
#include <CommandLoop/CommandLoop.h>
#include <CommandLoop/HostCommands.h>

#include <Darwin/NotifyCenter.h>

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/RunLoop.h>
#include <Foundation/NSBundle.h>

#include <cstdio>
#include <cstdlib>

namespace device {

bool prepareHostProcess(const std::string& bundlePath, const std::string& identifier)
{
    // Unbuffered input: a host that relaunches itself leaves the unread rest of its script to its successor.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::string info = bundlePath + "/Info.plist";
    if (!platform::readDictionary(info)) {
        platform::createDirectories(bundlePath);
        // Only the host's own bundle identifier lives there; a host on a device it cannot write to
        // still runs, and every command that writes says so itself.
        platform::writePropertyListAtomically(info, platform::Dictionary { { "CFBundleIdentifier", identifier } })
            .ignoreFailure();
    }
    NSBundle::setMainBundle(std::make_shared<NSBundle>(bundlePath));

    bool scripted = platform::prepareHostRun();
    platform::observeDeviceSettingsChanges();
    return scripted;
}

void addServeCommand(platform::HostCommands& commands)
{
    commands.add("serve", "serve N: serve notifications for N real seconds (at most 1h)",
        [](const std::vector<std::string>& arguments) {
            auto seconds
                = arguments.empty() ? platform::Expected<double>(1.0) : platform::parseDuration(arguments[0], 3600);
            if (!seconds)
                return platform::HostCommands::shared().fail("serve: " + seconds.error());
            platform::RunLoop::main().runUntil([] { return false; }, *seconds);
        },
        { 0, 1 });
}

}
