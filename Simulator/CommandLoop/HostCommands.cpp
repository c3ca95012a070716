/*
 * Keeps the table of host commands by name and runs a typed line against it. Words are split at
 * blanks, with double quotes grouping a word that holds blanks. An unquoted first word starting
 * with '#', or any lone '#' word, begins a comment. A handler is called with the words after the
 * name only when their count fits its arity. Replies and failures go straight to standard output
 * and standard error, or, while replies are kept, collect in one message. The same table drives
 * the help text and Tab completion. Completion draws candidates from command names, from word
 * sources a command offers, or from the choices its usage spells out.
 */
#include "HostCommands.h"

#include "TextWidth.h"

#include <Base/Assert.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <utility>

namespace platform {

HostCommands& HostCommands::shared()
{
    // Never deleted, so the table stays valid for code that runs during static destruction.
    static auto* s_commands = new HostCommands;
    return *s_commands;
}

void HostCommands::add(const std::string& name, std::string help, Handler handler, Arity arity)
{
    // "help" and "quit" count as taken though they are not in the table, since runLine handles
    // them itself. The message names both owners, with "the command loop" as the first owner of
    // those two.
    bool taken = name == "help" || name == "quit" || m_commands.contains(name);
    if (taken) {
        auto entry = m_commands.find(name);
        std::fprintf(stderr, "the host command \"%s\" is registered twice: by %s, and first by %s\n", name.c_str(),
            m_owner.c_str(), entry == m_commands.end() ? "the command loop" : entry->second.owner.c_str());
    }
    PLATFORM_ASSERT(!taken);
    // The entry records whichever Owner is innermost at registration.
    m_commands[name] = { std::move(help), std::move(handler), arity, m_owner };
}

// Swaps its name in as the owner and keeps the previous one for the destructor to restore, so
// Owners nest and each command is credited to the innermost.
HostCommands::Owner::Owner(std::string name)
    : m_previous(std::exchange(shared().m_owner, std::move(name)))
{
}

HostCommands::Owner::~Owner() { shared().m_owner = std::move(m_previous); }

std::vector<HostCommands::Listing> HostCommands::table() const
{
    std::vector<Listing> listing;
    for (const auto& [name, entry] : m_commands)
        listing.push_back({ name, entry.owner });
    return listing;
}

// Replies carry text from outside the program (titles, names, paths), so they reach the terminal, or
// the screen's message, only as terminal-safe text; their own line breaks stay.
void HostCommands::say(const std::string& reply)
{
    std::string text = terminalSafeText(reply, TerminalLineBreaks::Kept);
    // Kept replies join the screen's message one per line; otherwise each reply is printed and
    // flushed at once.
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
    // Standard output is flushed first, so earlier replies and this error appear in the order they
    // were made.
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
    // The usage is the help up to its first colon, so "wait [N]: let ..." gives "wait [N]". A help
    // without a colon is used whole.
    return help.substr(0, help.find(':'));
}

void HostCommands::addKey(std::string keySequence, std::string commandLine, std::string help)
{
    // A fixed command line is wrapped in a function that returns it, so both kinds of key are
    // stored alike.
    addKey(
        std::move(keySequence), [commandLine] { return commandLine; }, std::move(help));
}

void HostCommands::addKey(std::string keySequence, std::function<std::string()> commandLine, std::string help)
{
    m_keys.push_back({ std::move(keySequence), std::move(commandLine), std::move(help) });
}

// Both input and output must be terminals; piping either one makes the run non-interactive.
bool HostCommands::isInteractive() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

namespace {

    struct ScannedCommandWord {
        size_t start;
        std::string text;
        bool quoted;
    };

    std::vector<ScannedCommandWord> scanCommandWords(const std::string& line)
    {
        auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
        std::vector<ScannedCommandWord> words;
        size_t at = 0;
        while (at < line.size()) {
            if (blank(line[at])) {
                ++at;
                continue;
            }
            // A quoted word runs to the quote that ends a word; without one the quote is an ordinary letter.
            if (line[at] == '"') {
                // A closing quote counts only when a blank or the line's end follows it. In `say
                // "a"b c"`, the middle quote is passed over and the word is `a"b c`.
                size_t close = line.find('"', at + 1);
                while (close != std::string::npos && close + 1 < line.size() && !blank(line[close + 1]))
                    close = line.find('"', close + 1);
                if (close != std::string::npos) {
                    // The start is the opening quote's position, where withoutComment cuts a line.
                    words.push_back({ at, line.substr(at + 1, close - at - 1), true });
                    at = close + 1;
                    continue;
                }
            }
            size_t end = at;
            while (end < line.size() && !blank(line[end]))
                ++end;
            words.push_back({ at, line.substr(at, end - at), false });
            at = end;
        }
        return words;
    }

}

std::vector<std::string> HostCommands::split(const std::string& line)
{
    std::vector<std::string> words;
    for (auto& word : scanCommandWords(line))
        words.push_back(std::move(word.text));
    return words;
}

std::string HostCommands::withoutComment(const std::string& line)
{
    auto words = scanCommandWords(line);
    for (size_t i = 0; i < words.size(); ++i) {
        const auto& word = words[i];
        // Only unquoted words count. A first word starting with '#' comments out the whole line,
        // but later words must be a lone '#', so `tap #3` keeps its argument and `say "#"` is no
        // comment.
        if (!word.quoted && ((i == 0 && word.text.starts_with('#')) || word.text == "#"))
            return line.substr(0, word.start);
    }
    return line;
}

bool HostCommands::run(const std::string& line)
{
    auto words = split(line);
    // An empty line counts as handled, with nothing run.
    if (words.empty())
        return true;
    auto it = m_commands.find(words[0]);
    // false means the name is unknown, for the caller to report. A wrong word count is reported
    // here as a usage failure and still returns true.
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
    // Keys are listed only when they can be pressed, in a terminal.
    if (isInteractive() && !m_keys.empty()) {
        text += "keys (while nothing is typed):\n";
        for (auto& key : m_keys) {
            // A key that shares the line of another (Down with Up) has none of its own.
            if (!key.help.empty())
                text += "  " + key.help + "\n";
        }
    }
    return text;
}

}

namespace platform {

namespace {

    bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    std::string lowercased(std::string text)
    {
        // Each char is passed as unsigned char, since std::tolower of a negative char (a UTF-8
        // byte) is undefined.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    }

    size_t characterCount(const std::string& text)
    {
        // Continuation bytes (10xxxxxx) are not counted, so a two-byte "é" counts as one.
        // replacedCharacters is measured in these units.
        return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    }

    // The choices a usage spells out at one place ("left|right", "[up|down]"); a word in capitals
    // stands for a value of the person's own.
    std::vector<std::string> choicesOfUsageWord(std::string word)
    {
        // Brackets are dropped and each '|'-separated choice kept unless it holds a capital, '.'
        // or '=': "[up|down]" offers up and down, while "N" offers nothing.
        std::erase_if(word, [](char c) { return c == '[' || c == ']'; });
        std::vector<std::string> choices;
        size_t start = 0;
        while (start <= word.size()) {
            size_t end = std::min(word.find('|', start), word.size());
            std::string choice = word.substr(start, end - start);
            bool literal = !choice.empty() && std::none_of(choice.begin(), choice.end(), [](unsigned char c) {
                return std::isupper(c) || c == '.' || c == '=';
            });
            if (literal)
                choices.push_back(choice);
            start = end + 1;
        }
        return choices;
    }

    std::string quotedIfBlank(const std::string& word)
    {
        // A word with a blank is quoted so that split reads it back as one word.
        return std::any_of(word.begin(), word.end(), isBlank) ? "\"" + word + "\"" : word;
    }

}

void HostCommands::offerWords(const std::string& name, WordSource source) { m_words[name] = std::move(source); }

std::vector<std::string> HostCommands::wordsAfter(const std::vector<std::string>& wordsBefore) const
{
    if (wordsBefore.empty())
        return {};
    std::vector<std::string> rest(wordsBefore.begin() + 1, wordsBefore.end());
    // A source offered for the command wins over its usage, provided it holds a function.
    if (auto source = m_words.find(wordsBefore[0]); source != m_words.end() && source->second)
        return source->second(rest);
    if (!m_commands.contains(wordsBefore[0]))
        return {};
    auto usageWords = split(usage(wordsBefore[0]));
    // The command name is usage word 0. After "wait", the place is 1, the word "[N]", which offers
    // nothing because N is a capital.
    size_t place = rest.size() + 1;
    return place < usageWords.size() ? choicesOfUsageWord(usageWords[place]) : std::vector<std::string>();
}

HostCommands::Completion HostCommands::complete(const std::string& typed) const
{
    // Where the last word begins: after the last blank outside double quotes.
    size_t start = 0;
    bool quoted = false;
    for (size_t at = 0; at < typed.size(); ++at) {
        // A quote toggles quoting only inside a quoted part or at a word's start, as
        // scanCommandWords opens quotes only at a word's start.
        if (typed[at] == '"' && (quoted || at == start))
            quoted = !quoted;
        else if (!quoted && isBlank(typed[at]))
            start = at + 1;
    }
    std::string partial = typed.substr(start);
    // Matching ignores case and an opening quote, so `WA` and `"wa` both match "wait".
    std::string wanted = lowercased(partial.starts_with('"') ? partial.substr(1) : partial);
    auto wordsBefore = split(typed.substr(0, start));

    std::vector<std::string> candidates;
    if (wordsBefore.empty()) {
        for (auto& entry : m_commands)
            candidates.push_back(entry.first);
        // help and quit are offered beside the table's names because runLine handles them.
        candidates.insert(candidates.end(), { "help", "quit" });
    } else {
        candidates = wordsAfter(wordsBefore);
    }
    std::vector<std::string> matches;
    for (auto& candidate : candidates) {
        // Duplicates from a word source are offered once.
        if (lowercased(candidate).starts_with(wanted)
            && std::find(matches.begin(), matches.end(), candidate) == matches.end())
            matches.push_back(candidate);
    }
    Completion completion;
    if (matches.empty())
        return completion;
    if (matches.size() == 1) {
        // A single match replaces the whole partial word, its opening quote included, and adds a
        // space for the next word.
        completion.replacedCharacters = characterCount(partial);
        completion.replacement = quotedIfBlank(matches[0]) + " ";
        return completion;
    }
    // Numbers in their order (-1 0 1 2 ... 10), before the words in theirs.
    auto number = [](const std::string& word) -> std::optional<long> {
        size_t digits = word.starts_with('-') ? 1 : 0;
        // At most 18 characters fit a long, so stol cannot overflow; longer digit runs sort as
        // words.
        if (word.size() <= digits || word.size() > 18
            || word.find_first_not_of("0123456789", digits) != std::string::npos)
            return std::nullopt;
        return std::stol(word);
    };
    // Numbers compare by value and come before words, which compare bytewise: "10", "x", "-1", "2"
    // sort as -1, 2, 10, x.
    std::sort(matches.begin(), matches.end(), [&](const std::string& a, const std::string& b) {
        auto first = number(a);
        auto second = number(b);
        if (first && second)
            return *first < *second;
        if (first || second)
            return first.has_value();
        return a < b;
    });
    // The part every match shares, spelled as the first match spells it and never ending inside a
    // character.
    std::string first = lowercased(matches[0]);
    size_t shared = first.size();
    // The shared prefix is found case-insensitively, then cut from the first match's own spelling.
    for (auto& match : matches) {
        std::string other = lowercased(match);
        size_t length = 0;
        while (length < shared && length < other.size() && other[length] == first[length])
            ++length;
        shared = length;
    }
    while (shared > 0 && shared < matches[0].size() && (matches[0][shared] & 0xC0) == 0x80)
        --shared;
    // Only a prefix longer than what was typed fills in. If "w" matches "wait" and "watch", "wa"
    // replaces one character; if "wa" was typed, only the choices are shown. An opening quote is
    // added when any match holds a blank.
    if (shared > wanted.size()) {
        std::string prefix = matches[0].substr(0, shared);
        bool blanks = std::any_of(matches.begin(), matches.end(),
            [](const std::string& match) { return std::any_of(match.begin(), match.end(), isBlank); });
        completion.replacedCharacters = characterCount(partial);
        completion.replacement = (blanks ? "\"" : "") + prefix;
    }
    // The choices are kept even when a prefix was filled in, so all matches can be listed.
    completion.choices = std::move(matches);
    return completion;
}

void HostCommands::showText(const std::string& title, const std::string& text)
{
    // A screen's shower gets terminal-safe text. Without one, the text becomes a reply with one
    // trailing newline dropped, since say prints its own.
    if (m_textShower) {
        m_textShower(title, terminalSafeText(text, TerminalLineBreaks::Kept));
        return;
    }
    std::string reply = text;
    if (!reply.empty() && reply.back() == '\n')
        reply.pop_back();
    say(reply);
}

}
