/*
 * Runs a host process's command loop over standard input, either as a script read line by line or
 * as a terminal taking single keys. HostCommands::shared holds the registry of named commands,
 * starting with the built-in wait, fetch, foreground and background, along with shortcut keys.
 * runHostLoop strips comments, handles help and quit itself and passes other lines to run. After
 * each command the main run loop is drained, a script also waits for the background work the
 * command started, and afterCommand lets the screen redraw. prepareHostRun picks the clock and
 * claims the calling thread for the main run loop that runHostLoop then drives.
 */
#include "HostCommands.h"

#include "UIApplication.h"

#include <Foundation/BackgroundWork.h>
#include <Foundation/Clock.h>
#include <Foundation/HTTPTransfer.h>
#include <Foundation/RunLoop.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

    // Longer than any transfer's own time-out, so a transfer always ends first.
    constexpr double kBackgroundWorkWait = 40;

    // Single keys in a terminal for as long as the host loop runs; the previous settings come back at the
    // end, also when the program is ended by a signal.
    class TerminalKeys {
    public:
        TerminalKeys()
        {
            // When standard input is no terminal the settings cannot be read and nothing changes;
            // s_active stays false, so restore does nothing.
            if (::tcgetattr(STDIN_FILENO, &s_saved) != 0)
                return;
            struct termios keys = s_saved;
            // No line editing and no echo; VMIN 1 and VTIME 0 make each read return as soon as one
            // byte is there.
            keys.c_lflag &= ~tcflag_t(ICANON | ECHO);
            keys.c_cc[VMIN] = 1;
            keys.c_cc[VTIME] = 0;
            if (::tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0)
                return;
            // The handlers go in only once the terminal has been changed, so a signal before that
            // ends the program as usual.
            s_active = true;
            for (int signal : { SIGINT, SIGTERM, SIGHUP })
                std::signal(signal, restoreAndExit);
        }
        ~TerminalKeys() { restore(); }

    private:
        // The state lives in statics so that the signal handler, a plain function, can reach it;
        // clearing s_active makes a second call do nothing.
        static void restore()
        {
            if (s_active)
                ::tcsetattr(STDIN_FILENO, TCSANOW, &s_saved);
            s_active = false;
        }
        static void restoreAndExit(int signal)
        {
            // Puts the terminal back, then re-raises the signal with its default action, so the
            // process ends as that signal would have ended it.
            restore();
            std::signal(signal, SIG_DFL);
            std::raise(signal);
        }
        static inline struct termios s_saved {
        };
        static inline volatile bool s_active { false };
    };

    void registerBuiltInCommands(HostCommands& commands)
    {
        commands.add(
            "wait", "wait N: let N seconds of device time pass", [](const std::vector<std::string>& arguments) {
                // No argument waits one second; text strtod cannot read gives 0 and, like a
                // negative number, waits nothing.
                double seconds = arguments.empty() ? 1.0 : std::strtod(arguments[0].c_str(), nullptr);
                if (seconds > 0)
                    RunLoop::main().runFor(seconds);
            });
        commands.add("fetch", "fetch: perform a background fetch", [](const std::vector<std::string>&) {
            // No result is reported as none; the line is printed directly rather than through say,
            // so it reaches standard output in a terminal too.
            auto result = performBackgroundFetch();
            const char* text = !result                        ? "none"
                : *result == UIBackgroundFetchResult::NewData ? "newData"
                : *result == UIBackgroundFetchResult::NoData  ? "noData"
                                                              : "failed";
            std::printf("fetch result: %s\n", text);
            std::fflush(stdout);
        });
        commands.add("foreground", "foreground: bring the app back to the foreground",
            [](const std::vector<std::string>&) { enterForeground(); });
        commands.add("background", "background: send the app to the background",
            [](const std::vector<std::string>&) { enterBackground(); });
    }

}

HostCommands& HostCommands::shared()
{
    // Built on first use, with the built-in commands registered then; it is never deleted, so it
    // stays valid while static objects are destroyed at exit.
    static auto* s_commands = [] {
        auto* commands = new HostCommands;
        registerBuiltInCommands(*commands);
        return commands;
    }();
    return *s_commands;
}

void HostCommands::add(const std::string& name, std::string help, Handler handler)
{
    // Adding a name again replaces its earlier help and handler.
    m_commands[name] = { std::move(help), std::move(handler) };
}

void HostCommands::say(const std::string& text)
{
    // A script's replies print at once; in a terminal they gather in m_message, one per line, for
    // the screen to show, and runHostLoop clears them before each command.
    if (!isInteractive()) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
        return;
    }
    if (!m_message.empty())
        m_message += "\n";
    m_message += text;
}

void HostCommands::addKey(std::string keySequence, std::string commandLine, std::string help)
{
    // Keys keep the order they were added in; when two share a sequence, the first added runs.
    m_keys.push_back({ std::move(keySequence), std::move(commandLine), std::move(help) });
}

// Both streams must be terminals: with output redirected, replies print even while keys come from
// a terminal.
bool HostCommands::isInteractive() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

std::vector<std::string> HostCommands::split(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    // Any whitespace separates words, and runs of it give no empty words.
    while (stream >> word)
        words.push_back(word);
    return words;
}

bool HostCommands::run(const std::string& line)
{
    auto words = split(line);
    // A blank line counts as handled.
    if (words.empty())
        return true;
    auto it = m_commands.find(words[0]);
    if (it == m_commands.end())
        return false;
    // The handler gets only the arguments: "wait 20" passes {"20"}.
    words.erase(words.begin());
    it->second.handler(words);
    return true;
}

std::string HostCommands::helpText() const
{
    std::string text = "commands:\n";
    // Entries come in the map's order, alphabetical by name, each as its help line; quit is
    // handled by the loop rather than registered, so its line is added by hand.
    for (auto& [name, entry] : m_commands)
        text += "  " + entry.help + "\n";
    text += "  quit: end the program\n";
    if (isInteractive() && !m_keys.empty()) {
        text += "keys:\n";
        for (auto& key : m_keys)
            text += "  " + key.help + "\n";
    }
    return text;
}

bool prepareHostRun()
{
    // Only standard input decides whether the run is scripted, unlike isInteractive, which also
    // checks standard output.
    bool scripted = !::isatty(STDIN_FILENO);
    const char* clockChoice = std::getenv("TAMSIO_CLOCK");
    // TAMSIO_CLOCK equal to "manual" forces the manual clock and any other value the system clock;
    // when it is unset, only a scripted run gets the manual one.
    bool manual = clockChoice ? std::string(clockChoice) == "manual" : scripted;
    if (manual) {
        const char* start = std::getenv("TAMSIO_CLOCK_START");
        // An unset or empty start begins the manual clock at the current system time; a value
        // strtod cannot read starts it at 0.
        double startTime = start && *start ? std::strtod(start, nullptr) : SystemClock().now();
        Clock::setCurrent(std::make_shared<ManualClock>(startTime));
    }
    RunLoop::main().claimCurrentThread();
    // Once, here on the main thread, before any thread of the program can start a transfer.
    initializeHTTP();
    return scripted;
}

void runHostLoop(bool scripted)
{
    auto& commands = HostCommands::shared();
    auto runLine = [&](const std::string& rawLine) -> bool {
        std::string line = rawLine;
        // Everything from '#' on is a comment, so a line holding only a comment does nothing.
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        auto words = HostCommands::split(line);
        if (words.empty())
            return true;
        if (words[0] == "quit")
            return false;
        // Clearing here leaves the screen showing only this command's reply.
        commands.m_message.clear();
        if (words[0] == "help") {
            std::string help = commands.helpText();
            // say adds its own line break when joining replies, so the trailing one is dropped.
            if (!help.empty() && help.back() == '\n')
                help.pop_back();
            commands.say(help);
        } else if (!commands.run(line)) {
            commands.say("unknown command: " + words[0]);
        }
        // Handles what the command queued on the main run loop before the screen is drawn.
        RunLoop::main().runUntilIdle();
        // A script sees what its command started over: requests answered, their answers handled.
        if (scripted && BackgroundWork::count() > 0) {
            // Waits at most kBackgroundWorkWait seconds, then handles on the main loop what the
            // finished work posted.
            BackgroundWork::waitUntilIdle(kBackgroundWorkWait);
            RunLoop::main().runUntilIdle();
        }
        commands.afterCommand();
        std::fflush(stdout);
        return true;
    };

    if (scripted) {
        std::string line;
        // End of input ends the loop as quit does.
        while (std::getline(std::cin, line)) {
            if (!runLine(line))
                break;
        }
        // Background work is stopped and waited for before returning, in both modes.
        finishBackgroundWork();
        return;
    }

    // In a terminal the run loop keeps serving timers on the real clock while keys come in. The
    // terminal is switched to single keys (no echo, no line editing) for the shortcuts; the typed line
    // is shown by the screen's prompt.
    TerminalKeys terminal;
    // Bytes read but not yet taken as keys; the line built from them is kept in m_typed.
    std::string pending;
    auto& loop = RunLoop::main();
    std::function<void()> onInput;
    auto runAndResume = [&](const std::string& line) -> bool {
        // Standard input is off the run loop while a line runs, so onInput is not entered again by
        // a command that runs the loop itself (wait); it is added back only if the loop goes on.
        loop.removeSource(STDIN_FILENO);
        bool keepGoing = runLine(line);
        if (keepGoing)
            loop.addSource(STDIN_FILENO, onInput);
        else
            loop.stop();
        return keepGoing;
    };
    onInput = [&] {
        char buffer[512];
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input or a read error ends the loop.
        if (n <= 0) {
            loop.stop();
            return;
        }
        pending.append(buffer, size_t(n));
        while (!pending.empty()) {
            // An escape sequence (arrow keys) comes whole in one read; a lone escape is a key of its own.
            size_t length = 1;
            // Example: the up arrow arrives as ESC [ A and becomes one 3-byte key; an escape
            // sequence split across reads is taken byte by byte.
            if (pending[0] == '\033' && pending.size() >= 3 && (pending[1] == '[' || pending[1] == 'O'))
                length = 3;
            std::string key = pending.substr(0, length);
            pending.erase(0, length);
            if (key == "\n" || key == "\r") {
                // m_typed is emptied before the line runs, so typedText is empty during the
                // command.
                std::string line = commands.m_typed;
                commands.m_typed.clear();
                if (!runAndResume(line))
                    return;
                // Keys still left in pending after the command are handled in this same call.
                continue;
            }
            // Backspace (DEL or BS) drops the last byte of the typed text.
            if (key == "\x7f" || key == "\b") {
                if (!commands.m_typed.empty())
                    commands.m_typed.pop_back();
            } else if (key == "\x04" && commands.m_typed.empty()) {
                // Ctrl-D on an empty line ends the loop as end of input would.
                loop.stop();
                return;
            } else if (commands.m_typed.empty()
                && std::any_of(
                    commands.m_keys.begin(), commands.m_keys.end(), [&](auto& k) { return k.sequence == key; })) {
                // Shortcuts apply only while nothing is typed, so their characters can still be
                // typed within a command line; the first key added with this sequence runs.
                auto it = std::find_if(
                    commands.m_keys.begin(), commands.m_keys.end(), [&](auto& k) { return k.sequence == key; });
                if (!runAndResume(it->commandLine))
                    return;
                continue;
            } else if (static_cast<unsigned char>(key[0]) >= 0x20 && key[0] != '\033') {
                commands.m_typed += key;
            }
            // The screen is redrawn after every key, whether it changed the typed text or not.
            commands.afterCommand();
        }
    };
    loop.addSource(STDIN_FILENO, onInput);
    // Runs until stop: quit, end of input, Ctrl-D or a read error.
    loop.run();
    loop.removeSource(STDIN_FILENO);
    finishBackgroundWork();
    // Ends the current output line before control returns.
    std::fputs("\n", stdout);
}

}
