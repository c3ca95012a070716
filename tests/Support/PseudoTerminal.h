#pragma once

// A program run in a pseudo-terminal, as a person runs it in theirs: what it draws is read back as it
// comes, keys are typed into it, and its exit status is collected.

#include "TerminalScreen.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <tuple>
#include <vector>

namespace testing_support {

class PseudoTerminal {
public:
    // Starts `arguments` (the program first) in a terminal of `columns` by `rows`, with `environment`
    // added to the test's own (TERM is xterm-256color unless given).
    PseudoTerminal(const std::vector<std::string>& arguments, int columns = 120, int rows = 60,
        const std::map<std::string, std::string>& environment = {});
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool started() const { return m_child > 0 && m_terminal >= 0; }
    void type(const std::string& keys);
    // Types a long text as a paste does, reading what the program draws meanwhile: a program that
    // echoes what it takes would otherwise wait for the test to read while the test waits for it to
    // take the text.
    void paste(const std::string& text);
    // Reads what the program draws until `text` appears after what earlier calls found (up to 20 s).
    bool waitFor(const std::string& text);
    // Everything drawn so far, escape sequences included.
    const std::string& output() const { return m_output; }
    // The screen as a terminal shows what was drawn so far (a terminal emulator reads the output).
    TerminalScreen screen();
    // Reads what the program draws until the screen shows `text` (up to 20 s).
    bool waitForScreen(const std::string& text);
    // Reads what the program draws until `shows` holds for the screen (up to 20 s).
    bool waitForScreen(const std::function<bool(const TerminalScreen&)>& shows);
    // Changes the terminal's size, as a person resizing the window does.
    void resize(int columns, int rows);
    void signal(int signal);
    // Whether the terminal takes whole lines and echoes them, as a shell leaves it for a program.
    bool isInLineMode() const;
    // Waits (up to 10 s) for the program to end; its exit status, 128 + N for signal N, or -1.
    int exitStatus();

private:
    void readAvailable(int timeoutMilliseconds);
    bool startEmulator();
    void feedEmulator();

    // The terminal's sizes over time: from which byte of the output on each one held.
    std::vector<std::tuple<size_t, int, int>> m_sizes;
    pid_t m_emulator { -1 };
    int m_toEmulator { -1 };
    FILE* m_fromEmulator { nullptr };
    size_t m_fed { 0 };
    size_t m_sizesFed { 0 };

    pid_t m_child { -1 };
    int m_terminal { -1 };
    std::string m_output;
    size_t m_seen { 0 };
};

}
