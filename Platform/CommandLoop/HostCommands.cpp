/*
 * Keeps one registry for the whole process, reached through shared(), that maps each command name
 * to its help text, handler and allowed argument count. The run method splits a typed line into
 * words, looks up the first word, checks how many words follow and passes them to the handler.
 * Handlers answer through say and fail. These print to standard output and standard error, or,
 * while m_repliesKept is set, collect the text in m_message; fail also counts failures. Key
 * bindings are only stored here and listed by helpText.
 */
#include "HostCommands.h"

#include "TextWidth.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace platform {

HostCommands& HostCommands::shared()
{
    // Created on first call and never deleted.
    static auto* s_commands = new HostCommands;
    return *s_commands;
}

void HostCommands::add(const std::string& name, std::string help, Handler handler, Arity arity)
{
    // "help" and "quit" are refused because helpText lists them itself and run never finds them in
    // the table; registering any name twice stops the program at once.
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
        // Standard output is flushed first so that replies printed earlier appear before the
        // error.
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
    // Help reads as "usage: description", so the usage is the text before the first colon; "open
    // <path>: open a file" gives "open <path>". Help without a colon is used whole.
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
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        if (blank(line[at])) {
            ++at;
            continue;
        }
        // A quoted word runs to the quote that ends a word; without one the quote is an ordinary letter.
        if (line[at] == '"') {
            size_t close = line.find('"', at + 1);
            // A quote followed by a non-blank character does not close the word. In `"a"b c"` the
            // first quote is skipped and the word becomes `a"b c`.
            while (close != std::string::npos && close + 1 < line.size() && !blank(line[close + 1]))
                close = line.find('"', close + 1);
            if (close != std::string::npos) {
                words.push_back(line.substr(at + 1, close - at - 1));
                at = close + 1;
                continue;
            }
        }
        // Covers plain words and an opening quote with no closing one, so `"abc` stays the word
        // `"abc`.
        size_t end = at;
        while (end < line.size() && !blank(line[end]))
            ++end;
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool HostCommands::run(const std::string& line)
{
    auto words = split(line);
    // A blank line counts as handled.
    if (words.empty())
        return true;
    auto it = m_commands.find(words[0]);
    // False tells the caller the name is not registered here, which is also the case for help and
    // quit.
    if (it == m_commands.end())
        return false;
    words.erase(words.begin());
    const Entry& entry = it->second;
    // A wrong argument count prints the usage line but still returns true, because the command
    // exists.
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
    // Keys are listed only when both standard input and standard output are terminals.
    if (isInteractive() && !m_keys.empty()) {
        text += "keys (while nothing is typed):\n";
        for (auto& key : m_keys)
            text += "  " + key.help + "\n";
    }
    return text;
}

}
