#include "SpringBoardHost.h"

#include "HostSupport.h"
#include "Subcommands.h"

#include <Foundation/DeviceSettings.h>
#include <Foundation/PropertyList.h>
#include <Foundation/RunLoop.h>
#include <Runtime/RuzuzSubstrate.h>
#include <Runtime/TweakLoader.h>
#include <SpringBoard/SpringBoardClasses.h>
#include <UIKit/HostCommands.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace device {

namespace {

    void printSnapshot()
    {
        auto screen = platform::springBoardScreen();
        if (screen.posted)
            std::printf("status bar: %d%% \"%s\"\n", screen.batteryPercent, screen.batteryText.c_str());
        else
            std::printf("status bar: (no data posted)\n");
        std::printf("lock screen: %s", screen.locked ? "locked" : "unlocked");
        if (screen.chargingViewShown)
            std::printf(", charging %d%%", screen.lockScreenPercent);
        std::printf("\n");
        std::fflush(stdout);
    }

    // Starts this process's command line afresh, as launchd restarts SpringBoard.
    void relaunch()
    {
        std::printf("SpringBoard: relaunching\n");
        std::fflush(stdout);
        std::ifstream file("/proc/self/cmdline", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<std::string> words;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\0', start);
            if (end == std::string::npos)
                end = text.size();
            words.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        std::perror("SpringBoard: relaunch failed");
        std::_Exit(1);
    }

    void registerCommands()
    {
        auto& commands = platform::HostCommands::shared();
        commands.add("battery-event", "battery-event: SpringBoard receives the battery's registry entry", [](auto&) {
            auto entry = platform::readDictionary(platform::DeviceSettings::registryPath);
            objc_msgSend(platform::springBoardApplication(),
                "batteryStatusDidChange:", entry ? platform::MessageValue(*entry) : platform::MessageValue());
        });
        commands.add("post", "post: the status-bar aggregator posts new data", [](auto&) {
            objc_msgSend(platform::sharedInstanceOf("SBStatusBarStateAggregator"), "_updateAllInternalBatteryItems");
        });
        commands.add("lock", "lock: lock the device",
            [](auto&) { objc_msgSend(platform::sharedInstanceOf("SBLockScreenManager"), "_setUILocked:", true); });
        commands.add("unlock", "unlock: unlock the device",
            [](auto&) { objc_msgSend(platform::sharedInstanceOf("SBLockScreenManager"), "_setUILocked:", false); });
        commands.add("snapshot", "snapshot: show the status bar and the lock screen", [](auto&) { printSnapshot(); });
        commands.add("hooks", "hooks: list the methods the tweaks replaced or added",
            [](auto&) { std::fputs(platform::installedHooksText().c_str(), stdout); });
        commands.add(
            "serve", "serve N: serve notifications for N real seconds", [](const std::vector<std::string>& arguments) {
                double seconds = arguments.empty() ? 1.0 : std::strtod(arguments[0].c_str(), nullptr);
                platform::RunLoop::main().runUntil([] { return false; }, seconds);
            });
    }

    int runSpringBoard(std::vector<std::string>)
    {
        bool scripted = prepareHostProcess("/System/Library/CoreServices/SpringBoard.app", "com.apple.springboard");
        platform::registerSpringBoardClasses();
        platform::setRelaunchHandler(relaunch);
        for (auto& name : platform::loadTweaks("com.apple.springboard"))
            std::printf("SpringBoard: loaded %s\n", name.c_str());
        objc_msgSend(platform::springBoardApplication(), "applicationDidFinishLaunching:", nullptr);
        std::printf("SpringBoard: launched\n");
        std::fflush(stdout);
        registerCommands();
        platform::RunLoop::main().runUntilIdle();
        platform::runHostLoop(scripted);
        std::fflush(stdout);
        return 0;
    }

}

void registerSpringBoardHost()
{
    registerSubcommand("springboard", "springboard: run SpringBoard with the tweaks its filter names", runSpringBoard);
}

}
