#pragma once

// The commands a host process takes on its standard input, one per line ("wait 20", "fetch",
// "snapshot", ...). Each part of the system that offers input registers its commands here once; the
// host's loop (CommandLoop.h) looks them up by their first word. Every command has one owner: a kit
// that offers it to any host (the screen, the mail sheet), or the host itself. Registering a name
// twice is a programmer's error (PLATFORM_ASSERT): the program stops at once, naming both owners,
// rather than let the later command silently win. A host that means a word its own way (the Settings
// host's `press` and `alert`) does not install the kit that offers the same word.
//
//     auto& commands = platform::HostCommands::shared();
//     platform::HostCommands::Owner owner("screen");
//     commands.add("swipe", "swipe left|right: show the next or previous page", swipe, { 1, 1 });
//
// A command that cannot do what it was asked (a missing argument, a bad value, a row that is not
// there) calls fail(): a script then exits non-zero, and a person at the terminal sees the error.

#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// How many words a command takes after its name; a line with fewer or more fails with the command's
// usage (its help up to the colon).
struct CommandArity {
    size_t minimum { 0 };
    size_t maximum { std::numeric_limits<size_t>::max() };
};

class HostCommands {
public:
    using Handler = std::function<void(const std::vector<std::string>& arguments)>;

    using Arity = CommandArity;

    static HostCommands& shared();

    // `help` reads "NAME ARGS: what it does". Aborts when `name` is taken.
    void add(const std::string& name, std::string help, Handler, Arity = {});

    // Whose are the commands added while it lives (the innermost one when nested); without one, the
    // host's.
    class Owner {
    public:
        explicit Owner(std::string name);
        ~Owner();
        Owner(const Owner&) = delete;
        Owner& operator=(const Owner&) = delete;

    private:
        std::string m_previous;
    };
    static constexpr const char* kHostOwner = "host";
    // The table of commands, in name order, each once with its owner; the loop's own (help, quit)
    // are not in it.
    struct Listing {
        std::string name;
        std::string owner;
        bool operator==(const Listing&) const = default;
    };
    std::vector<Listing> table() const;
    bool contains(const std::string& name) const { return m_commands.contains(name); }
    // Runs one line (without its comment); false when its first word is no command.
    bool run(const std::string& line);
    std::string helpText() const;
    // The part of a command's help before the colon ("swipe left|right").
    std::string usage(const std::string& name) const;

    // A reply to the last command: printed at once, or, while a screen is shown, kept and shown under
    // it until the next command.
    void say(const std::string& text);
    // A command that could not do what it was asked: "error: TEXT" on standard error in a script,
    // which then ends with a non-zero status (at once when the run stops on the first error); shown
    // as an error in a terminal.
    void fail(const std::string& text);
    // fail() with the command's usage.
    void failUsage(const std::string& name);
    bool hasFailed() const { return m_failures > 0; }
    size_t failureCount() const { return m_failures; }

    // Called after every command of a scripted run and on every change in an interactive one;
    // a screen uses it to show itself.
    void setAfterCommand(std::function<void()> callback) { m_afterCommand = std::move(callback); }
    void afterCommand() const
    {
        if (m_afterCommand)
            m_afterCommand();
    }

    // The screen a terminal shows above the command line, drawn for a terminal of `columns` by `rows`
    // cells. A host without a screen (none set) runs as a plain command line.
    using ScreenRenderer = std::function<std::string(int columns, int rows)>;
    void setScreen(ScreenRenderer renderer) { m_screen = std::move(renderer); }
    const ScreenRenderer& screen() const { return m_screen; }

    // Text a terminal shows under the screen (a program's own status lines); a script never sees it.
    const std::string& footer() const { return m_footer; }

    // While a screen is shown, replies and errors are kept for it instead of printed.
    void setRepliesKept(bool kept) { m_repliesKept = kept; }
    // The replies and errors of the last command, for the terminal's screen; each error line starts
    // with "error: ".
    const std::string& message() const { return m_message; }
    void clearMessage() { m_message.clear(); }

    // Keys a terminal takes while nothing is typed: each runs its command line, or the one the function
    // gives at the time (a key that opens and closes). An empty command line leaves the key to the next
    // one of the same keys, or to the command line (up recalls the line before, Enter enters, Tab
    // completes). A key listed with another in the help has no help of its own.
    void addKey(std::string keySequence, std::string commandLine, std::string help);
    void addKey(std::string keySequence, std::function<std::string()> commandLine, std::string help);
    struct Key {
        std::string sequence;
        std::function<std::string()> commandLine;
        std::string help;
    };
    const std::vector<Key>& keys() const { return m_keys; }

    // The words a command takes at a place of its line, for completing them as they are typed: given
    // the words already typed after the command's name, the words that may come next. A command
    // without its own list offers the choices its usage spells out ("swipe left|right").
    using WordSource = std::function<std::vector<std::string>(const std::vector<std::string>& wordsBefore)>;
    void offerWords(const std::string& name, WordSource);

    // What Tab does to the typed text before the cursor: the last word (or the command's name) is
    // completed when one word matches (with a blank after it), or to the part every match shares
    // when several do, which are then listed. Letters match without regard to case; a word with
    // blanks comes in double quotes.
    struct Completion {
        // How many characters before the cursor the completion replaces, and with what.
        size_t replacedCharacters { 0 };
        std::string replacement;
        // The matches, when more than one.
        std::vector<std::string> choices;
    };
    Completion complete(const std::string& typedBeforeCursor) const;

    // A long text for a person to read (the help, a snapshot): in a terminal's screen a pane over it,
    // elsewhere a reply.
    void showText(const std::string& title, const std::string& text);
    void setTextShower(std::function<void(const std::string& title, const std::string& text)> shower)
    {
        m_textShower = std::move(shower);
    }

    // Whether the host runs in a terminal, where the screen follows every change.
    static bool isInteractive();

    // Where the script's errors are reported ("line 3"); set by the loop.
    void setLocation(std::string location) { m_location = std::move(location); }

    // The words of a line, split at blanks; a word in double quotes keeps its blanks ("Time left").
    static std::vector<std::string> split(const std::string& line);
    // The line up to its comment: a line whose first word starts with # is all comment, and elsewhere a
    // # standing as a word of its own starts one. A # inside a word ("Issue #5", a typed message) is
    // text like any other.
    static std::string withoutComment(const std::string& line);

private:
    // The words that may come after `wordsBefore` (the command's name first); none for an unknown command.
    std::vector<std::string> wordsAfter(const std::vector<std::string>& wordsBefore) const;

    struct Entry {
        std::string help;
        Handler handler;
        Arity arity;
        std::string owner;
    };
    std::string m_owner { kHostOwner };
    std::map<std::string, Entry> m_commands;
    std::function<void()> m_afterCommand;
    ScreenRenderer m_screen;
    std::string m_footer;
    std::string m_message;
    std::string m_location;
    size_t m_failures { 0 };
    bool m_repliesKept { false };
    std::vector<Key> m_keys;
    std::map<std::string, WordSource> m_words;
    std::function<void(const std::string&, const std::string&)> m_textShower;
};

}
