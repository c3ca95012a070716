#include "CommandLoop.h"

#include "CommandArguments.h"
#include "HostCommands.h"
#include "LineEditor.h"
#include "Terminal.h"
#include "TextWidth.h"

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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace platform {

namespace {

    constexpr std::string_view kDeviceTimePath = "/.device/clock.plist";
    // Longer than any transfer's own time-out, so a transfer always ends first.
    constexpr double kBackgroundWorkWait = 40;

    // The real clock moved on by the time the device is ahead of it, so an interactive run goes on
    // from where the device's time stands.
    class AheadClock final : public Clock {
    public:
        explicit AheadClock(double ahead)
            : m_ahead(ahead)
        {
        }
        double now() const override { return m_system.now() + m_ahead; }
        void sleepUntil(double time) override { m_system.sleepUntil(time - m_ahead); }
        void interruptSleeps() override { m_system.interruptSleeps(); }

    private:
        SystemClock m_system;
        double m_ahead;
    };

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
        commands.add("wait", "wait N: let N of the device's time pass (seconds, or 90s, 10m, 2h, 3d; at most 7d)",
            [](const std::vector<std::string>& arguments) {
                std::string error;
                auto seconds
                    = arguments.empty() ? std::optional<double>(1.0) : parseDuration(arguments[0], kLongestWait, error);
                if (!seconds)
                    return HostCommands::shared().fail("wait: " + error);
                RunLoop::main().runFor(*seconds);
                saveDeviceTime();
            },
            { 0, 1 });
        commands.add("time", "time: show the device's date and time",
            [](const std::vector<std::string>&) {
                NSDateFormatter formatter;
                formatter.setLocale(NSLocale::localeWithLocaleIdentifier("en_US_POSIX"));
                formatter.setDateFormat("yyyy-MM-dd HH:mm:ss zzz");
                HostCommands::shared().say(formatter.stringFromDate(Clock::current()->now()));
            },
            { 0, 0 });
    }

    // One line of input; false when it ends the run. In a script, a command ends only when the
    // background work it started (web requests) has ended and been handled.
    bool runLine(const std::string& rawLine, bool scripted = false)
    {
        auto& commands = HostCommands::shared();
        std::string line = rawLine;
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        auto words = HostCommands::split(line);
        if (words.empty())
            return true;
        if (words[0] == "quit")
            return false;
        commands.clearMessage();
        if (words[0] == "help") {
            std::string help = commands.helpText();
            if (!help.empty() && help.back() == '\n')
                help.pop_back();
            commands.say(help);
        } else if (!commands.run(line)) {
            commands.fail("unknown command \"" + words[0] + "\" (help lists the commands)");
        }
        RunLoop::main().runUntilIdle();
        if (scripted && BackgroundWork::count() > 0) {
            BackgroundWork::waitUntilIdle(kBackgroundWorkWait);
            RunLoop::main().runUntilIdle();
        }
        commands.afterCommand();
        std::fflush(stdout);
        return true;
    }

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

    // A plain command line: prompt, echo and editing by the line editor, replies printed below.
    class LineSession {
    public:
        explicit LineSession(std::string prompt)
            : m_editor(std::move(prompt), [this](std::optional<std::string> line) { onLine(std::move(line)); })
        {
        }

        void run()
        {
            auto& loop = RunLoop::main();
            Terminal::saveSettings();
            Terminal::onResize([this] { m_editor.resized(); });
            m_editor.start();
            loop.addSource(STDIN_FILENO, [this] { m_editor.readKey(); });
            loop.run();
            loop.removeSource(STDIN_FILENO);
        }

    private:
        void onLine(std::optional<std::string> line)
        {
            auto& loop = RunLoop::main();
            if (!line) {
                std::fputs("\n", stdout);
                loop.stop();
                return;
            }
            loop.removeSource(STDIN_FILENO);
            bool goOn = runLine(*line);
            std::fflush(stdout);
            std::fflush(stderr);
            if (!goOn) {
                loop.stop();
                return;
            }
            m_editor.start();
            loop.addSource(STDIN_FILENO, [this] { m_editor.readKey(); });
        }

        LineEditor m_editor;
    };

    // The device's screen on the alternate screen, the replies under it and the command line on the
    // last row, which alone scrolls.
    class ScreenSession {
    public:
        explicit ScreenSession(std::string prompt)
            : m_editor(std::move(prompt), [this](std::optional<std::string> line) { onLine(std::move(line)); })
        {
        }

        void run()
        {
            auto& loop = RunLoop::main();
            auto& commands = HostCommands::shared();
            Terminal::enterAlternateScreen();
            layOut();
            Terminal::onResize([this] {
                layOut();
                m_editor.resized();
            });
            for (auto& key : commands.keys()) {
                auto commandLine = key.commandLine;
                m_editor.bindEmptyLineKey(key.sequence, [this, commandLine] { runKeyCommand(commandLine()); });
            }
            commands.setAfterCommand([this] { draw(); });
            // The screen is composed again only after the program did something (a timer fired, a
            // notification or a transfer's answer arrived, a key was read), and only the rows that
            // changed are written; an idle program draws nothing.
            loop.setBeforeWaiting([this] { draw(); });
            m_editor.start();
            loop.addSource(STDIN_FILENO, [this] { m_editor.readKey(); });
            loop.run();
            loop.removeSource(STDIN_FILENO);
            loop.setBeforeWaiting(nullptr);
            commands.setAfterCommand(nullptr);
            Terminal::restore();
        }

    private:
        void layOut()
        {
            m_size = Terminal::size();
            m_shown.clear();
            // Only the last two rows scroll (the command line and the one above it, which the next
            // drawing repaints); the screen above stays put. A region needs two rows at least.
            std::string setUp = "\033[2J\033[" + std::to_string(std::max(1, m_size.rows - 1)) + ";"
                + std::to_string(m_size.rows) + "r\033[" + std::to_string(m_size.rows) + ";1H";
            std::fputs(setUp.c_str(), stdout);
            draw();
        }

        std::vector<std::string> composeRows() const
        {
            auto& commands = HostCommands::shared();
            std::vector<std::string> below;
            auto addLines = [&](const std::string& text) {
                size_t start = 0;
                while (start < text.size()) {
                    size_t end = text.find('\n', start);
                    if (end == std::string::npos)
                        end = text.size();
                    // Escaped before the error's colour is put around it, so only the colour is a sequence.
                    std::string line = terminalSafeText(text.substr(start, end - start));
                    if (line.starts_with("error: "))
                        line = "\033[1;31m" + line + "\033[0m";
                    below.push_back(line);
                    start = end + 1;
                }
            };
            addLines(commands.footer());
            addLines(commands.message());
            int screenRows = std::max(1, m_size.rows - 1 - int(below.size()));
            std::string screen = commands.screen() ? commands.screen()(m_size.columns, screenRows) : std::string();
            std::vector<std::string> rows;
            size_t start = 0;
            while (start < screen.size() && int(rows.size()) < screenRows) {
                size_t end = screen.find('\n', start);
                if (end == std::string::npos)
                    end = screen.size();
                rows.push_back(screen.substr(start, end - start));
                start = end + 1;
            }
            // Replies beyond the terminal keep their last lines.
            int room = std::max(0, m_size.rows - 1 - int(rows.size()));
            if (int(below.size()) > room)
                below.erase(below.begin(), below.end() - room);
            rows.insert(rows.end(), below.begin(), below.end());
            rows.resize(size_t(std::max(0, m_size.rows - 1)));
            return rows;
        }

        // Writes the rows that changed, leaving the command line's cursor where it was.
        void draw()
        {
            auto rows = composeRows();
            std::string out;
            for (size_t index = 0; index < rows.size(); ++index) {
                if (index < m_shown.size() && m_shown[index] == rows[index])
                    continue;
                out += "\033[" + std::to_string(index + 1) + ";1H\033[0m" + rows[index] + "\033[0m\033[K";
            }
            m_shown = std::move(rows);
            if (out.empty())
                return;
            out = "\0337\033[?25l" + out + "\0338\033[?25h";
            std::fputs(out.c_str(), stdout);
            std::fflush(stdout);
        }

        void runKeyCommand(const std::string& commandLine)
        {
            auto& loop = RunLoop::main();
            loop.removeSource(STDIN_FILENO);
            if (!runLine(commandLine))
                loop.stop();
            else
                loop.addSource(STDIN_FILENO, [this] { m_editor.readKey(); });
            draw();
        }

        void onLine(std::optional<std::string> line)
        {
            auto& loop = RunLoop::main();
            if (!line) {
                loop.stop();
                return;
            }
            loop.removeSource(STDIN_FILENO);
            // The entered line scrolled into the row above the command line.
            if (!m_shown.empty())
                m_shown.back() = "\001";
            bool goOn = runLine(*line);
            if (!goOn) {
                loop.stop();
                return;
            }
            draw();
            std::fputs(("\033[" + std::to_string(m_size.rows) + ";1H").c_str(), stdout);
            m_editor.start();
            loop.addSource(STDIN_FILENO, [this] { m_editor.readKey(); });
        }

        LineEditor m_editor;
        Terminal::Size m_size;
        std::vector<std::string> m_shown;
    };

}

double storedDeviceTime()
{
    auto stored = readDictionary(kDeviceTimePath);
    double time = stored ? (*stored)["now"].doubleValue() : 0.0;
    return std::isfinite(time) ? time : 0.0;
}

void saveDeviceTime()
{
    double now = Clock::current()->now();
    if (!isDirectory("/.device") || storedDeviceTime() >= now)
        return;
    writePropertyListAtomically(kDeviceTimePath, Dictionary { { "now", now } });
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
    } else if (stored > system) {
        Clock::setCurrent(std::make_shared<AheadClock>(stored - system));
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
        ScreenSession(name + "> ").run();
        commands.setRepliesKept(false);
    } else {
        reportUnwritableDevice();
        LineSession(name + "> ").run();
    }
    // The host can exit safely only once the background work it started is stopped and waited for.
    finishBackgroundWork();
    saveDeviceTime();
    return status;
}

}
