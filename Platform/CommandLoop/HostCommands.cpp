#include "HostCommands.h"

#include "TextWidth.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace platform {

HostCommands& HostCommands::shared()
{
    static auto* s_commands = new HostCommands;
    return *s_commands;
}

void HostCommands::add(const std::string& name, std::string help, Handler handler, Arity arity)
{
    if (name == "help" || name == "quit" || m_commands.contains(name)) {
        std::fprintf(stderr, "internal error: the host command \"%s\" is registered twice\n", name.c_str());
        std::abort();
    }
    m_commands[name] = { std::move(help), std::move(handler), arity };
}

// Replies carry text from outside the program (titles, names, paths), so they reach the terminal, or
// the screen's message, only as terminal-safe text; their own line breaks stay.
void HostCommands::say(const std::string& reply)
{
    std::string text = terminalSafeText(reply, TerminalLineBreaks::Kept);
    if (!m_repliesKept) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
        return;
    }
    if (!m_message.empty())
        m_message += "\n";
    m_message += text;
}

void HostCommands::fail(const std::string& error)
{
    std::string text = terminalSafeText(error, TerminalLineBreaks::Kept);
    ++m_failures;
    if (!m_repliesKept) {
        std::fflush(stdout);
        std::fprintf(stderr, "error: %s%s%s\n", m_location.c_str(), m_location.empty() ? "" : ": ", text.c_str());
        std::fflush(stderr);
        return;
    }
    if (!m_message.empty())
        m_message += "\n";
    m_message += "error: " + text;
}

void HostCommands::failUsage(const std::string& name) { fail("usage: " + usage(name)); }

std::string HostCommands::usage(const std::string& name) const
{
    auto it = m_commands.find(name);
    if (it == m_commands.end())
        return name;
    const std::string& help = it->second.help;
    return help.substr(0, help.find(':'));
}

void HostCommands::addKey(std::string keySequence, std::string commandLine, std::string help)
{
    addKey(
        std::move(keySequence), [commandLine] { return commandLine; }, std::move(help));
}

void HostCommands::addKey(std::string keySequence, std::function<std::string()> commandLine, std::string help)
{
    m_keys.push_back({ std::move(keySequence), std::move(commandLine), std::move(help) });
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
    const Entry& entry = it->second;
    if (words.size() < entry.arity.minimum || words.size() > entry.arity.maximum) {
        failUsage(it->first);
        return true;
    }
    // Copied: a command may register others.
    Handler handler = entry.handler;
    handler(words);
    return true;
}

std::string HostCommands::helpText() const
{
    std::string text = "commands:\n";
    for (auto& [name, entry] : m_commands)
        text += "  " + entry.help + "\n";
    text += "  help: show this text\n  quit: end the program\n";
    if (isInteractive() && !m_keys.empty()) {
        text += "keys (while nothing is typed):\n";
        for (auto& key : m_keys)
            text += "  " + key.help + "\n";
    }
    return text;
}

}
