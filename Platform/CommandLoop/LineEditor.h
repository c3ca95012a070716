#pragma once

// The command line of a host in a terminal: libedit's line editing (emacs keys, Delete, Ctrl-U
// deleting what is before the cursor, multi-byte characters by the terminal's UTF-8) and a history
// that the up and down keys walk. It is fed one key at a time from the main run loop, so timers and
// notifications go on while a person types:
//
//     LineEditor editor("springboard> ", [](std::optional<std::string> line) { ... });
//     RunLoop::main().addSource(STDIN_FILENO, [&] { editor.readKey(); });

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class LineEditor {
public:
    // `onLine` gets each line entered, or nullopt at the end of input (Ctrl-D on an empty line).
    LineEditor(std::string prompt, std::function<void(std::optional<std::string>)> onLine);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // Reads and handles one key (call when standard input is readable).
    void readKey();
    // Shows the prompt and what is typed (after output, or once the previous line's command ran).
    void start();
    // Tells the editor that the terminal changed size.
    void resized();

    // A key that, while nothing is typed, runs `action` instead of editing; with text typed, the
    // arrow keys keep moving the cursor and other keys do nothing. At most eight.
    void bindEmptyLineKey(const std::string& sequence, std::function<void()> action);

    // What is typed so far.
    std::string typedText() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}
