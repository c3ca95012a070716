#include "HostCommands.h"

#include "UIApplication.h"

#include <Foundation/Clock.h>
#include <Foundation/RunLoop.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace platform {

namespace {

void registerBuiltInCommands(HostCommands& commands)
{
    commands.add("wait", "wait N: let N seconds of device time pass", [](const std::vector<std::string>& arguments) {
        double seconds = arguments.empty() ? 1.0 : std::strtod(arguments[0].c_str(), nullptr);
        if (seconds > 0)
            RunLoop::main().runFor(seconds);
    });
    commands.add("fetch", "fetch: perform a background fetch", [](const std::vector<std::string>&) {
        auto result = performBackgroundFetch();
        const char* text = !result ? "none"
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
    static auto* s_commands = [] {
        auto* commands = new HostCommands;
        registerBuiltInCommands(*commands);
        return commands;
    }();
    return *s_commands;
}

void HostCommands::add(const std::string& name, std::string help, Handler handler)
{
    m_commands[name] = { std::move(help), std::move(handler) };
}

bool HostCommands::isInteractive() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

std::vector<std::string> HostCommands::split(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

bool HostCommands::run(const std::string& line)
{
    auto words = split(line);
    if (words.empty())
        return true;
    auto it = m_commands.find(words[0]);
    if (it == m_commands.end())
        return false;
    words.erase(words.begin());
    it->second.handler(words);
    return true;
}

std::string HostCommands::helpText() const
{
    std::string text = "commands:\n";
    for (auto& [name, entry] : m_commands)
        text += "  " + entry.help + "\n";
    text += "  quit: end the program\n";
    return text;
}

void runHostLoop(bool scripted)
{
    auto& commands = HostCommands::shared();
    auto runLine = [&](const std::string& rawLine) -> bool {
        std::string line = rawLine;
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        auto words = HostCommands::split(line);
        if (words.empty())
            return true;
        if (words[0] == "quit")
            return false;
        if (words[0] == "help") {
            std::fputs(commands.helpText().c_str(), stdout);
        } else if (!commands.run(line)) {
            std::printf("unknown command: %s\n", words[0].c_str());
        }
        RunLoop::main().runUntilIdle();
        commands.afterCommand();
        std::fflush(stdout);
        return true;
    };

    if (scripted) {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!runLine(line))
                break;
        }
        return;
    }

    // In a terminal the run loop keeps serving timers on the real clock between lines.
    std::string pending;
    auto& loop = RunLoop::main();
    std::function<void()> onInput;
    onInput = [&] {
        char buffer[512];
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            loop.stop();
            return;
        }
        pending.append(buffer, size_t(n));
        size_t newline;
        while ((newline = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            loop.removeSource(STDIN_FILENO);
            bool keepGoing = runLine(line);
            if (!keepGoing) {
                loop.stop();
                return;
            }
            loop.addSource(STDIN_FILENO, onInput);
        }
    };
    loop.addSource(STDIN_FILENO, onInput);
    loop.run();
    loop.removeSource(STDIN_FILENO);
}

}
