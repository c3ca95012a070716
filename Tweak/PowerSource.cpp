#include "PowerSource.h"

#include "Hooks.h"
#include "PowerSourceUpload.h"
#include "TweakState.h"
#include "tamsio.h"

#include <Base/Clock.h>
#include <Base/FileSystem.h>
#include <Base/RunLoop.h>
#include <Darwin/Symbols.h>
#include <Foundation/Format.h>
#include <Foundation/NSTask.h>
#include <Foundation/NSTimer.h>
#include <IOKit/IOKitLib.h>
#include <SimulatedDevice/SystemLog.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <sstream>

namespace tamsio {

namespace {

    void openIOKit()
    {
        if (IOKitOpened)
            return;
        // Opened once and never closed: the symbols stay valid for the life of SpringBoard.
        ::dlopen(platform::hostPath(kIOKitPath).c_str(), RTLD_LAZY | RTLD_GLOBAL);
        IOKitOpened = true;
    }

    // The registry's copy of the power source's properties; nullopt when IOKit or the entry is missing.
    std::optional<platform::Value> readRegistry()
    {
        openIOKit();
        auto matching = reinterpret_cast<IOServiceMatchingFunction>(platform::lookupSymbol("IOServiceMatching"));
        auto getService = reinterpret_cast<IOServiceGetMatchingServiceFunction>(
            platform::lookupSymbol("IOServiceGetMatchingService"));
        auto createProperties = reinterpret_cast<IORegistryEntryCreateCFPropertiesFunction>(
            platform::lookupSymbol("IORegistryEntryCreateCFProperties"));
        auto* masterPort = static_cast<const mach_port_t*>(platform::lookupSymbol("kIOMasterPortDefault"));
        if (!matching || !getService || !createProperties)
            return std::nullopt;
        io_service_t service = getService(masterPort ? *masterPort : 0, matching("IOPMPowerSource"));
        if (service == IO_OBJECT_NULL)
            return std::nullopt;
        CFMutableDictionaryRef properties = nullptr;
        kern_return_t result = createProperties(service, &properties, kCFAllocatorDefault, 0);
        if (auto release = reinterpret_cast<IOObjectReleaseFunction>(platform::lookupSymbol("IOObjectRelease")))
            release(service);
        if (result != KERN_SUCCESS || !properties)
            return std::nullopt;
        platform::Value copy = platform::valueOf(properties);
        CFRelease(properties);
        return copy;
    }

    // A figure that is not a finite number (a broken registry entry or script output) reads as
    // missing: none may reach a conversion to an integer.
    double finite(double number) { return std::isfinite(number) ? number : 0; }

    void readFigures(const platform::Value& source)
    {
        auto number = [&](const char* key) { return finite(source[key].doubleValue()); };
        if (systemVersionBelow("8.0")) {
            capacity = number("CurrentCapacity");
            maxCapacity = number("MaxCapacity");
        } else {
            capacity = number("AppleRawCurrentCapacity");
            maxCapacity = number("AppleRawMaxCapacity");
        }
        designCapacity = number("DesignCapacity");
        cycleCount = source["CycleCount"].intValue();
        temperatureOrig = number("Temperature") / 100;
        if (const platform::Value* amperage = source.find("InstantAmperage"))
            instantAmperage = amperage->description();
        if (source["FullyCharged"].intValue() == 1)
            chargerConnected = 1;
        else
            chargerConnected = source["IsCharging"].intValue() == 1 ? 1 : 0;
    }

    // The script runs on the main thread: it gets a few seconds and a megabyte of output, and when
    // either runs out its whole process group ends, children that hold the pipe included.
    constexpr double kIoregScriptTimeLimit = 3;
    constexpr size_t kIoregScriptOutputLimit = 1 << 20;

    platform::ReadResult<std::string> runIoregScript()
    {
        NSTask task;
        task.setLaunchPath("/bin/sh");
        task.setArguments({ "-c", kIoregScriptPath });
        if (!task.launch())
            return platform::ReadResult<std::string>::unreadable("cannot start the script");
        return task.readOutputToEndOfFile(kIoregScriptTimeLimit, kIoregScriptOutputLimit);
    }

    // The keys a reading takes from the script's output.
    constexpr const char* kIoregFigureKeys[] = { "AppleRawCurrentCapacity", "AppleRawMaxCapacity", "DesignCapacity",
        "Temperature", "CycleCount", "InstantAmperage", "FullyCharged", "IsCharging" };

    bool holdsAFigure(const std::map<std::string, std::string>& properties)
    {
        for (const char* key : kIoregFigureKeys) {
            if (properties.contains(key))
                return true;
        }
        return false;
    }

    void readScriptFigures(const std::map<std::string, std::string>& properties)
    {
        auto number = [&](const char* key) {
            auto it = properties.find(key);
            return it == properties.end() ? 0.0 : finite(platform::doubleValueOfString(it->second));
        };
        capacity = number("AppleRawCurrentCapacity");
        maxCapacity = number("AppleRawMaxCapacity");
        designCapacity = number("DesignCapacity");
        temperatureOrig = number("Temperature") / 100;
        auto cycles = properties.find("CycleCount");
        cycleCount = cycles == properties.end() ? 0 : platform::intValueOfString(cycles->second);
        if (auto amperage = properties.find("InstantAmperage"); amperage != properties.end())
            instantAmperage = instantAmperageFromIoreg(amperage->second);
        auto yes = [&](const char* key) {
            auto it = properties.find(key);
            return it != properties.end() && it->second == "Yes";
        };
        chargerConnected = yes("FullyCharged") || yes("IsCharging") ? 1 : 0;
    }

    void readScript(const id& springBoard)
    {
        auto output = runIoregScript();
        // Without whole output, or with output that holds no figure at all (an error message), the
        // previous figures stay: a status bar of 0 % would be no reading, only a wrong one.
        if (!output) {
            platform::systemLog("tamsio", "ioreg script: " + output.error() + "; keeping the previous figures");
        } else if (auto properties = parseIoregOutput(*output); !holdsAFigure(properties)) {
            platform::systemLog(
                "tamsio", "ioreg script: no battery figures in its output; keeping the previous figures");
        } else {
            readScriptFigures(properties);
        }

        // The chain goes on after a failed run too, so that the next run reads again.
        if (!tmTweakEnabled)
            return;
        if (batteryUpdateTimer)
            batteryUpdateTimer->invalidate();
        batteryUpdateTimer = nullptr;
        auto target = springBoard;
        batteryUpdateTimer = NSTimer::timerWithFireDate(platform::now() + 10.5, 1.0, false,
            [target](NSTimer&) { platform::sendMessage(target, "updateBatteryString"); });
        platform::RunLoop::main().addTimer(batteryUpdateTimer);
    }

    void applyCaps()
    {
        if (maxCapacity > designCapacity)
            maxCapacity = designCapacity.load();
        if (capacity > maxCapacity)
            capacity = maxCapacity;
    }

}

std::map<std::string, std::string> parseIoregOutput(const std::string& output)
{
    std::string text;
    text.reserve(output.size());
    for (char c : output) {
        if (c == ' ' || c == '\t' || c == '|' || c == '"')
            continue;
        text += c;
    }
    std::map<std::string, std::string> properties;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto equals = line.find('=');
        if (equals == std::string::npos || line.find('=', equals + 1) != std::string::npos)
            continue;
        properties[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return properties;
}

std::string instantAmperageFromIoreg(const std::string& value)
{
    if (value.size() < 15)
        return value;
    // The 20-digit print of a negative 64-bit value: read it unsigned and take it back as signed.
    errno = 0;
    char* end = nullptr;
    unsigned long long raw = std::strtoull(value.c_str(), &end, 10);
    if (errno != 0 || end == value.c_str())
        return value;
    return std::to_string(static_cast<long long>(raw));
}

void retrievePowerSource(const id& springBoard, const platform::Value& handedIn)
{
    bool handedInDictionary = handedIn.isDictionary();
    platform::Value used = handedIn;
    if (!systemVersionBelow("10.0") && systemVersionBelow("11.0")) {
        readScript(springBoard);
    } else {
        if (!systemVersionBelow("11.0") || !handedInDictionary) {
            if (auto registry = readRegistry())
                used = *registry;
        }
        // Without a dictionary from either place the previous figures stay.
        if (used.isDictionary())
            readFigures(used);
    }
    applyCaps();

    if (!ioDataSent) {
        startPowerSourceUpload(used);
        ioDataSent = true;
    }
}

MessageValue _retrieveIOKitData(const id& self, SEL, const MessageArguments& arguments)
{
    retrievePowerSource(self, arguments.empty() ? platform::Value() : arguments[0].value());
    return {};
}

MessageValue _updateBatteryString(const id& self, SEL, const MessageArguments&)
{
    platform::sendMessage(self, "retrieveIOKitData:", { nullptr });
    auto aggregator
        = platform::sendClassMessage(objc_getClass("SBStatusBarStateAggregator"), "sharedInstance").object();
    platform::sendMessage(
        aggregator, systemVersionBelow("13.0") ? "_updateAllInternalBatteryItems" : "_updateBatteryItems");
    return {};
}

}
