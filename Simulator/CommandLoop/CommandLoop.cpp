#include "CommandLoop.h"

#include "CommandArguments.h"
#include "HostCommands.h"
#include "Terminal.h"
#include "TerminalSessions.h"

#include <Base/BackgroundWork.h>
#include <Base/Clock.h>
#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/RunLoop.h>
#include <Foundation/NSDateFormatter.h>
#include <Foundation/NSLocale.h>
#include <SimulatedDevice/DeviceSettings.h>
#include <SimulatedDevice/HTTPTransfer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace platform {

using namespace terminal_sessions;

namespace {

    constexpr std::string_view kDeviceTimePath = "/.device/clock.plist";
    // Longer than any transfer's own time-out, so a transfer always ends first.
    constexpr double kBackgroundWorkWait = 40;

    // The real clock moved on by the time the device is ahead of it, so an interactive run goes on
    // from where the device's time stands; a wait moves it further ahead.
    class AheadClock final : public Clock {
    public:
        explicit AheadClock(double ahead)
            : m_ahead(ahead)
        {
        }
        double now() const override { return m_system.now() + m_ahead; }
        void sleepUntil(double time) override { m_system.sleepUntil(time - m_ahead); }
        void interruptSleeps() override { m_system.interruptSleeps(); }
        void moveOn(double seconds) { m_ahead = m_ahead + seconds; }

    private:
        SystemClock m_system;
        std::atomic<double> m_ahead;
    };

    // The clock of a run in a terminal, which a wait moves on.
    std::shared_ptr<AheadClock> s_terminalClock;

    std::string deviceTimeText()
    {
        NSDateFormatter formatter;
        formatter.setLocale(NSLocale::localeWithLocaleIdentifier("en_US_POSIX"));
        formatter.setDateFormat("yyyy-MM-dd HH:mm:ss zzz");
        return formatter.stringFromDate(Clock::current()->now());
    }

    // "2d 3h", "3h 20m", "5m 10s", "12s": the two largest units, as a person reads a time left.
    std::string timeLeftText(double seconds)
    {
        long total = std::lround(std::max(0.0, seconds));
        long days = total / 86400, hours = total / 3600 % 24, minutes = total / 60 % 60, rest = total % 60;
        if (days > 0)
            return std::to_string(days) + "d " + std::to_string(hours) + "h";
        if (hours > 0)
            return std::to_string(hours) + "h " + std::to_string(minutes) + "m";
        if (minutes > 0)
            return std::to_string(minutes) + "m " + std::to_string(rest) + "s";
        return std::to_string(rest) + "s";
    }

    // A wait in a terminal: the device's time runs on from timer to timer as fast as the program
    // handles them, as in a script, while the screen keeps drawing with a line of how far it got, and
    // Ctrl-C stops it where it got to. Time does not move on while a transfer is under way, so its
    // answer meets no time-out it did not earn. Like a script's, the wait's writes are not flushed one
    // by one (a day is thousands of them, over a minute of flushing), unless the device's settings
    // ask for it; each file is still whole, renamed into place.
    void waitShown(double seconds)
    {
        auto& loop = RunLoop::main();
        bool durable = durableWrites();
        Value chosen = DeviceSettings::value("durableWrites");
        setDurableWrites(chosen.isBool() && chosen.boolValue());
        auto clock = s_terminalClock;
        double target = clock->now() + seconds;
        s_waiting = true;
        s_waitStopped = false;
        auto shown = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        while (true) {
            loop.runPending();
            double now = clock->now();
            if (s_waitStopped || now >= target)
                break;
            if (std::chrono::steady_clock::now() - shown >= std::chrono::milliseconds(100)) {
                s_showWaitProgress(
                    "wait: " + deviceTimeText() + ", " + timeLeftText(target - now) + " left (Ctrl-C stops it)");
                shown = std::chrono::steady_clock::now();
            }
            if (BackgroundWork::count() > 0) {
                loop.waitForWork(0.05);
                continue;
            }
            double next = std::min(loop.nextTimerFireDate(), target);
            if (next > now)
                clock->moveOn(next - now);
        }
        s_waiting = false;
        setDurableWrites(durable);
        s_showWaitProgress({});
        if (s_waitStopped)
            HostCommands::shared().say("wait: stopped at " + deviceTimeText() + ", "
                + timeLeftText(target - clock->now()) + " short of the end");
    }

    bool stopsOnError()
    {
        const char* value = std::getenv("TAMSIO_STOP_ON_ERROR");
        return value && *value && std::string(value) != "0";
    }

    void installLoopCommands()
    {
        auto& commands = HostCommands::shared();
        if (commands.contains("wait"))
            return;
        commands.add("wait",
            "wait [N]: let N of the device's time pass (seconds, or 90s, 10m, 2h, 3d; at most 7d; 1 s without N)",
            [](const std::vector<std::string>& arguments) {
                auto seconds = arguments.empty() ? Expected<double>(1.0) : parseDuration(arguments[0], kLongestWait);
                if (!seconds)
                    return HostCommands::shared().fail("wait: " + seconds.error());
                if (s_showWaitProgress && s_terminalClock && Clock::current() == s_terminalClock)
                    waitShown(*seconds);
                else
                    RunLoop::main().runFor(*seconds);
                saveDeviceTime();
            },
            { 0, 1 });
        commands.add("time", "time: show the device's date and time",
            [](const std::vector<std::string>&) { HostCommands::shared().say(deviceTimeText()); }, { 0, 0 });
    }

}

namespace terminal_sessions {

    std::function<void(const std::string&)> s_showWaitProgress;
    bool s_waiting = false;
    bool s_waitStopped = false;

    bool runLine(const std::string& rawLine, bool scripted)
    {
        auto& commands = HostCommands::shared();
        std::string line = HostCommands::withoutComment(rawLine);
        auto words = HostCommands::split(line);
        if (words.empty())
            return true;
        if (words[0] == "quit")
            return false;
        commands.clearMessage();
        if (words[0] == "help") {
            commands.showText("help", commands.helpText());
        } else if (!commands.run(line)) {
            commands.fail("unknown command \"" + words[0] + "\" (help lists the commands)");
        }
        RunLoop::main().runPending();
        if (scripted && BackgroundWork::count() > 0) {
            BackgroundWork::waitUntilIdle(kBackgroundWorkWait);
            RunLoop::main().runPending();
        }
        commands.afterCommand();
        std::fflush(stdout);
        return true;
    }

}

namespace {

    // Once at the start of a run: a program that keeps nothing must not look as if it did.
    void reportUnwritableDevice()
    {
        if (auto problem = deviceWriteProblem())
            HostCommands::shared().fail("the device at " + deviceRoot().string() + " cannot be written (" + *problem
                + "); nothing this run changes is kept");
    }

    int runScript()
    {
        auto& commands = HostCommands::shared();
        bool stopAtOnce = stopsOnError();
        if (stopAtOnce && commands.hasFailed())
            return 1;
        std::string line;
        size_t number = 0;
        while (std::getline(std::cin, line)) {
            commands.setLocation("line " + std::to_string(++number));
            bool goOn = runLine(line, true);
            if (!goOn || (stopAtOnce && commands.hasFailed()))
                break;
        }
        commands.setLocation({});
        return commands.hasFailed() ? 1 : 0;
    }

}

double storedDeviceTime()
{
    // The last second of the year 9999. Past it the dates lose their four-digit year, and far past it a
    // second is below the clock's resolution: a timer that repeats every second never got later than now,
    // so the first wait never ended. Such a time, like one that is not a number, is not kept.
    constexpr double kLatestDeviceTime = 253402300799.0;
    auto stored = readDictionary(kDeviceTimePath);
    double time = stored ? (*stored)["now"].doubleValue() : 0.0;
    return std::isfinite(time) && time <= kLatestDeviceTime ? time : 0.0;
}

void saveDeviceTime()
{
    double now = Clock::current()->now();
    if (!isDirectory("/.device") || storedDeviceTime() >= now)
        return;
    // The time is kept so that the next host does not start earlier; one that cannot be kept leaves
    // the last one kept, which is still no later than now.
    writePropertyListAtomically(kDeviceTimePath, Dictionary { { "now", now } }).ignoreFailure();
}

bool prepareHostRun()
{
    bool scripted = !::isatty(STDIN_FILENO);
    const char* clockChoice = std::getenv("TAMSIO_CLOCK");
    bool manual = clockChoice ? std::string(clockChoice) == "manual" : scripted;
    double system = SystemClock().now();
    double stored = storedDeviceTime();
    if (manual) {
        const char* start = std::getenv("TAMSIO_CLOCK_START");
        double startTime = start && *start ? std::strtod(start, nullptr) : system;
        if (!std::isfinite(startTime))
            startTime = system;
        Clock::setCurrent(std::make_shared<ManualClock>(std::max(startTime, stored)));
    } else {
        s_terminalClock = std::make_shared<AheadClock>(std::max(0.0, stored - system));
        Clock::setCurrent(s_terminalClock);
    }
    // A flush at every write guards the device's files against a power loss of the machine, at the
    // cost of a wait on the disk each time; a script writes the battery's files every 20 s of device
    // time it passes, so it skips the flush, unless the device's settings choose either way. A
    // killed process leaves whole files all the same: every write is renamed into place.
    Value durable = DeviceSettings::value("durableWrites");
    setDurableWrites(durable.isBool() ? durable.boolValue() : !scripted);
    RunLoop::main().claimCurrentThread();
    // Once, here on the main thread, before any thread of the program can start a transfer.
    initializeHTTP();
    installLoopCommands();
    return scripted;
}

int runHostLoop(bool scripted, const std::string& name)
{
    installLoopCommands();
    int status = 0;
    auto& commands = HostCommands::shared();
    if (scripted || !HostCommands::isInteractive()) {
        reportUnwritableDevice();
        status = runScript();
    } else if (commands.screen() && Terminal::isAddressable()) {
        // Kept for the screen, which shows it under itself until the first command.
        commands.setRepliesKept(true);
        reportUnwritableDevice();
        runScreenSession(name + "> ");
        commands.setRepliesKept(false);
    } else {
        reportUnwritableDevice();
        runLineSession(name + "> ");
    }
    // The host can exit safely only once the background work it started is stopped and waited for.
    finishBackgroundWork();
    saveDeviceTime();
    return status;
}

}
