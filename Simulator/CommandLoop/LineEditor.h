#pragma once

// The command line of a host in a terminal: libedit's line editing (emacs keys, Delete, Ctrl-U
// deleting what is before the cursor, Home and End in every common form, multi-byte characters by the
// terminal's UTF-8) and a history that the up and down keys walk. Tab completes the word before the
// cursor, Ctrl-C clears the line; keys of no use here (Insert, the function keys) are ignored. What the
// terminal sends at once is taken at once: a pasted text goes into the line in one step, so a long
// line costs time in its length.
// It is fed one key at a time from the main run loop, so timers and notifications go on while a
// person types:
//
//     LineEditor editor("springboard> ", [](std::optional<std::string> line) { ... });
//     RunLoop::main().addSource(STDIN_FILENO, [&] { editor.readKey(); });

#include "HostCommands.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // Whether the editor waits for keys (between start() and the line's end).
    bool isReading() const;
    // Tells the editor that the terminal changed size.
    void resized();
    // Shows the prompt and what is typed again from the cursor's place, which is a line's start.
    void redraw();

    // A key that, while nothing is typed, runs the action `actionFor` gives at the time; when it gives
    // none (the key does not apply now), or while text is typed, the key does what it does on a command
    // line: the left and right keys move the cursor, up and down walk the history, Enter enters the
    // line, Tab completes; other keys do nothing. Esc by itself and a plain character (a letter) are
    // taken only while their action applies, and are typed as usual otherwise. At most sixteen keys.
    using KeyAction = std::function<std::function<void()>()>;
    void bindEmptyLineKey(const std::string& sequence, KeyAction actionFor);

    // Tab's completion of the text before the cursor, and where its choices are shown (called after the
    // key, when there are several).
    void setCompletion(std::function<HostCommands::Completion(const std::string& beforeCursor)> complete,
        std::function<void(const std::vector<std::string>& choices)> showChoices);
    // Ctrl-C clears what is typed, then calls `onInterrupt` with whether the line was empty already.
    void setInterruptHandler(std::function<void(bool lineWasEmpty)> onInterrupt);
    // Ctrl-L calls `onClearScreen` (which draws the whole screen again) in place of clearing the
    // terminal down to the prompt.
    void setClearScreenHandler(std::function<void()> onClearScreen);

    // What is typed so far.
    std::string typedText() const;

private:
    // One key (or a run of plain characters) through libedit, and what it leads to.
    void takeKey();

    struct State;
    std::unique_ptr<State> m_state;
};

}
