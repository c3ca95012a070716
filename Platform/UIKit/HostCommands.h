#pragma once

// The commands a host process takes on its standard input, one per line ("wait 20", "fetch",
// "snapshot", ...). Each part of the system that offers input registers its commands here; the
// host's loop looks them up by their first word.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

class HostCommands {
public:
    using Handler = std::function<void(const std::vector<std::string>& arguments)>;

    static HostCommands& shared();

    void add(const std::string& name, std::string help, Handler);
    // Runs one line; false when its first word is no command.
    bool run(const std::string& line);
    std::string helpText() const;

    // Called after every command of a scripted run and on every change in an interactive one;
    // the screen uses it to show itself.
    void setAfterCommand(std::function<void()> callback) { m_afterCommand = std::move(callback); }
    void afterCommand() const
    {
        if (m_afterCommand)
            m_afterCommand();
    }

    // Text a terminal shows under the screen (a program's own status lines); a script never sees it.
    void setFooter(std::string text) { m_footer = std::move(text); }
    const std::string& footer() const { return m_footer; }

    // A reply to the last command: printed in a script; in a terminal shown under the screen until the
    // next command.
    void say(const std::string& text);
    const std::string& message() const { return m_message; }

    // Keys a terminal takes without Enter while nothing is typed: each runs its command line.
    void addKey(std::string keySequence, std::string commandLine, std::string help);
    // What has been typed of the next line in a terminal.
    const std::string& typedText() const { return m_typed; }
    // Whether the host runs in a terminal, where the screen follows every change.
    static bool isInteractive();

    static std::vector<std::string> split(const std::string& line);

private:
    struct Entry {
        std::string help;
        Handler handler;
    };
    std::map<std::string, Entry> m_commands;
    std::function<void()> m_afterCommand;
    std::string m_footer;
    std::string m_message;
    std::string m_typed;
    struct Key {
        std::string sequence;
        std::string commandLine;
        std::string help;
    };
    std::vector<Key> m_keys;

    friend void runHostLoop(bool scripted);
};

// Chooses the clock of a host process and makes the calling thread its main thread: a scripted run
// (standard input not a terminal) runs on a manual clock so that "wait N" is exact and quick, unless
// TAMSIO_CLOCK says "manual" or "system"; TAMSIO_CLOCK_START sets the manual clock's start. Returns
// whether the run is scripted.
bool prepareHostRun();

// Reads commands from standard input and runs them until "quit" or end of input. In a scripted run
// (standard input not a terminal, manual clock) "wait N" advances the clock at once, and each command
// ends only when the background work it started (web requests) has ended and been handled; in a
// terminal it waits N real seconds while the run loop serves timers. Before returning it stops the
// program's background work and waits for it (finishBackgroundWork), so the host can exit safely.
void runHostLoop(bool scripted);

}
