#include "HostSupport.h"

#include <Foundation/Clock.h>
#include <Foundation/FileSystem.h>
#include <Foundation/NSBundle.h>
#include <Foundation/PropertyList.h>
#include <Foundation/RunLoop.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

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

    bool scripted = !::isatty(STDIN_FILENO);
    const char* clockChoice = std::getenv("TAMSIO_CLOCK");
    bool manual = clockChoice ? std::string(clockChoice) == "manual" : scripted;
    if (manual) {
        const char* start = std::getenv("TAMSIO_CLOCK_START");
        double startTime = start && *start ? std::strtod(start, nullptr) : platform::SystemClock().now();
        platform::Clock::setCurrent(std::make_shared<platform::ManualClock>(startTime));
    }
    platform::RunLoop::main().claimCurrentThread();
    return scripted;
}

}
