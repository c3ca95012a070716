#include "SpringBoardHost.h"

#include "HostSupport.h"
#include "SettingsHost.h"
#include "SpringBoardScreen.h"
#include "Subcommands.h"

#include <Base/PropertyList.h>
#include <Base/RunLoop.h>
#include <CommandLoop/CommandArguments.h>
#include <CommandLoop/CommandLoop.h>
#include <CommandLoop/HostCommands.h>
#include <CommandLoop/TextWidth.h>
#include <Foundation/Dispatch.h>
#include <Runtime/RuzuzSubstrate.h>
#include <Runtime/TweakLoader.h>
#include <Screen/Snapshot.h>
#include <SimulatedDevice/RunningPrograms.h>
#include <SpringBoard/SpringBoardClasses.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIWindow.h>

#include <CLI/CLI.hpp>

#include <Base/FileSystem.h>
#include <cctype>
#include <fcntl.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace device {

namespace {

    std::shared_ptr<UIWindow> s_springBoardWindow;

    std::string summaryText()
    {
        auto screen = platform::springBoardScreen();
        std::string text;
        if (screen.posted) {
            text += "status bar: " + std::to_string(screen.batteryPercent) + "% \""
                + platform::terminalSafeText(screen.batteryText) + "\"\n";
            text += std::string("battery symbol: ") + (screen.batterySymbolBlank ? "blank" : "shown")
                + ", charging accessory " + (screen.chargingAccessoryShown ? "shown" : "hidden") + "\n";
        } else {
            text += "status bar: (no data posted)\n";
        }
        text += std::string("lock screen: ") + (screen.locked ? "locked" : "unlocked");
        if (screen.chargingViewShown)
            text += ", charging " + std::to_string(screen.lockScreenPercent) + "%";
        return text;
    }

    // What the status bar and the lock screen hold, then, in a script, the screen as drawn; a terminal
    // shows the drawing all the time, so there the figures alone are the answer.
    void printSnapshot()
    {
        auto& commands = platform::HostCommands::shared();
        if (commands.screen())
            return commands.say(summaryText());
        std::printf("%s\n", summaryText().c_str());
        if (s_springBoardWindow) {
            updateSpringBoardWindow(*s_springBoardWindow);
            std::fputs(platform::Snapshot::renderKeyWindow().c_str(), stdout);
        }
        std::fflush(stdout);
    }

    // Starts this process's command line afresh, as launchd restarts SpringBoard.
    void relaunch()
    {
        std::printf("SpringBoard: relaunching\n");
        std::fflush(stdout);
        // The successor goes on from the device's time as this run leaves it.
        platform::saveDeviceTime();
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

    std::string percentDecoded(const std::string& text)
    {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
                && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }

    // "prefs:root=NAME" or "prefs:root=GROUP&path=NAME" opens the Settings application on that pane:
    // a settings host starts beside SpringBoard, its output in ".device/settings-host.log".
    bool openSettingsAddress(const std::string& url)
    {
        std::string query = url.substr(url.find(':') + 1);
        std::string root, path;
        for (size_t start = 0; start <= query.size();) {
            size_t end = query.find('&', start);
            if (end == std::string::npos)
                end = query.size();
            std::string pair = query.substr(start, end - start);
            if (pair.rfind("root=", 0) == 0)
                root = percentDecoded(pair.substr(5));
            else if (pair.rfind("path=", 0) == 0)
                path = percentDecoded(pair.substr(5));
            start = end + 1;
        }
        std::string pane = path.empty() ? root : path;
        if (pane.empty() || !paneBundlePath(pane))
            return false;
        std::printf("SpringBoard: opening Settings on %s\n", platform::terminalSafeText(pane).c_str());
        std::fflush(stdout);
        // Opened here rather than in the child, which SpringBoard waits for: the log follows no link and
        // a FIFO there never blocks. Whatever else is at the path, the output goes nowhere.
        int output = platform::openLogForAppending("/.device/settings-host.log", 0600);
        if (output < 0)
            output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        pid_t child = ::fork();
        if (child < 0) {
            if (output >= 0)
                ::close(output);
            return false;
        }
        if (child == 0) {
            int input = ::open("/dev/null", O_RDONLY);
            if (input >= 0)
                ::dup2(input, STDIN_FILENO);
            if (output >= 0) {
                ::dup2(output, STDOUT_FILENO);
                ::dup2(output, STDERR_FILENO);
            }
            // A second fork leaves the settings host to the system rather than to SpringBoard.
            if (::fork() != 0)
                std::_Exit(0);
            std::string root = platform::deviceRoot().string();
            std::vector<std::string> words { "tamsio-device", "--root", root, "settings", "--pane", pane };
            std::vector<char*> argv;
            for (auto& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execv("/proc/self/exe", argv.data());
            std::_Exit(127);
        }
        if (output >= 0)
            ::close(output);
        int status = 0;
        ::waitpid(child, &status, 0);
        return true;
    }

    void registerSpringBoardCommands()
    {
        auto& commands = platform::HostCommands::shared();
        constexpr platform::HostCommands::Arity kNoArguments { 0, 0 };
        commands.add(
            "battery-event", "battery-event: SpringBoard receives the battery's registry entry",
            [](auto&) { platform::sendBatteryStatusEvent(); }, kNoArguments);
        commands.add(
            "post", "post: the status-bar aggregator posts new data",
            [](auto&) {
                objc_msgSend(
                    platform::sharedInstanceOf("SBStatusBarStateAggregator"), "_updateAllInternalBatteryItems");
            },
            kNoArguments);
        // Work that locking starts in the background (a tweak's history merge) is finished before the
        // next command, so a script sees its files.
        commands.add(
            "lock", "lock: lock the device",
            [](auto&) {
                objc_msgSend(platform::sharedInstanceOf("SBLockScreenManager"), "_setUILocked:", true);
                platform::waitForGlobalQueue();
            },
            kNoArguments);
        commands.add(
            "unlock", "unlock: unlock the device",
            [](auto&) {
                objc_msgSend(platform::sharedInstanceOf("SBLockScreenManager"), "_setUILocked:", false);
                platform::waitForGlobalQueue();
            },
            kNoArguments);
        commands.add(
            "snapshot", "snapshot: show the status bar and the lock screen", [](auto&) { printSnapshot(); },
            kNoArguments);
        commands.add(
            "hooks", "hooks: list the methods the tweaks replaced or added",
            [](auto&) { platform::HostCommands::shared().showText("hooks", platform::installedHooksText()); },
            kNoArguments);
        addServeCommand(commands);
    }

    int runSpringBoard()
    {
        // Other programs of the device ask whether a SpringBoard runs to hear them.
        platform::claimRunningProgram(platform::kSpringBoardProgram, platform::ProgramCopies::Many);
        bool scripted = prepareHostProcess("/System/Library/CoreServices/SpringBoard.app", "com.apple.springboard");
        platform::registerSpringBoardClasses();
        platform::setRelaunchHandler(relaunch);
        UIApplication::setURLHandler("prefs", openSettingsAddress);
        for (auto& name : platform::loadTweaks("com.apple.springboard"))
            std::printf("SpringBoard: loaded %s\n", platform::terminalSafeText(name).c_str());
        objc_msgSend(platform::springBoardApplication(), "applicationDidFinishLaunching:", nullptr);
        // A phone's SpringBoard knows the battery from its launch on and hears of every change; its
        // status bar shows each new minute (which the screen then draws).
        platform::followPowerSourceAndClock();
        std::printf("SpringBoard: launched\n");
        std::fflush(stdout);
        registerSpringBoardCommands();
        s_springBoardWindow = makeSpringBoardWindow();
        if (platform::HostCommands::isInteractive()) {
            platform::HostCommands::shared().setScreen([](int columns, int rows) {
                updateSpringBoardWindow(*s_springBoardWindow);
                return platform::Snapshot::renderKeyWindowForTerminal(columns, rows);
            });
        }
        platform::RunLoop::main().runPending();
        int status = platform::runHostLoop(scripted, "springboard");
        std::fflush(stdout);
        s_springBoardWindow = nullptr;
        return status;
    }

}

void registerSpringBoardHost()
{
    registerSubcommand("springboard",
        "run SpringBoard with the tweaks its filter names (its commands on standard input)",
        [](CLI::App& command) -> SubcommandRunner {
            declareScriptOptions(command);
            return [] { return runSpringBoard(); };
        });
}

}
