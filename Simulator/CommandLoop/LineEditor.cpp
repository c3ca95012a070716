#include "LineEditor.h"

#include "Terminal.h"

#include <Base/Utf8.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>
#include <histedit.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

    constexpr size_t kMaximumKeys = 16;
    constexpr size_t kHistorySize = 500;

    // libedit decodes keys by the character type of the locale; a terminal that types UTF-8 needs a
    // UTF-8 character type even where the environment names none (only LC_CTYPE: numbers are
    // formatted without a locale).
    void useUtf8Characters()
    {
        std::setlocale(LC_CTYPE, "");
        const char* codeset = ::nl_langinfo(CODESET);
        if (!codeset || std::strcmp(codeset, "UTF-8") != 0)
            std::setlocale(LC_CTYPE, "C.UTF-8");
    }

    bool isOneOf(const std::string& sequence, const char* csi, const char* ss3)
    {
        return sequence == csi || sequence == ss3;
    }

    // The key that stands for a run of plain characters read at once (a paste): bound to the editor's
    // function that inserts the whole run. A Ctrl-\ typed by itself does nothing.
    constexpr wchar_t kRunKey = 0x1C;
    // Fewer characters read at once (a word typed quickly) go in one by one, each echoed as typed.
    constexpr size_t kShortestRun = 32;
    constexpr const char* kRunKeyName = "^\\";
    constexpr const char* kHome = "\033[H";
    constexpr const char* kEnd = "\033[F";
    // How long the rest of a key's sequence may take to follow its first bytes.
    constexpr int kSequenceRestMilliseconds = 50;

    // Terminals send Home and End in several forms (xterm's, the Linux console's and terminal
    // multiplexers', rxvt's); the editor and the hosts' keys take them in one.
    std::string sameKeyAs(const std::string& key)
    {
        for (const char* home : { "\033OH", "\033[1~", "\033[7~" }) {
            if (key == home)
                return kHome;
        }
        for (const char* end : { "\033OF", "\033[4~", "\033[8~" }) {
            if (key == end)
                return kEnd;
        }
        return key;
    }

    bool isEscapeSequence(const std::string& key)
    {
        return key.size() >= 3 && key[0] == '\033' && (key[1] == '[' || key[1] == 'O');
    }

    // Whether `key` is only the start of a key: a sequence without its final byte, or a character
    // without all of its bytes.
    bool isCutOff(const std::string& key)
    {
        if (key.empty())
            return false;
        auto lead = static_cast<unsigned char>(key[0]);
        if (lead == 0x1B) {
            if (key.size() == 1 || (key.size() == 2 && (key[1] == '[' || key[1] == 'O')))
                return true;
            if (key[1] == '[' && key.size() >= 3 && key[2] == '[')
                return key.size() < 4;
            auto last = static_cast<unsigned char>(key.back());
            return key[1] == '[' && (last < 0x40 || last > 0x7E);
        }
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        return key.size() < length;
    }

    // A character that goes into the line as it is: printable, not a control of any kind.
    bool isPlainCharacter(const std::string& key)
    {
        uint32_t c = 0;
        return utf8SequenceAt(key, 0, c) == key.size() && !isControlCharacter(c);
    }

    // Esc by itself and a plain character: a host's key on them is taken from the queue of keys on an
    // empty line, not bound in libedit, where a bound Esc would no longer start the arrows' sequences
    // and a bound letter could not be typed.
    bool isTypedKey(const std::string& key) { return key == "\033" || isPlainCharacter(key); }

}

struct LineEditor::State {
    EditLine* editor { nullptr };
    History* history { nullptr };
    std::string prompt;
    std::function<void(std::optional<std::string>)> onLine;
    struct Key {
        std::string sequence;
        KeyAction actionFor;
        bool typed { false };
    };
    std::vector<Key> keys;
    std::function<HostCommands::Completion(const std::string&)> complete;
    std::function<void(const std::vector<std::string>&)> showChoices;
    std::function<void(bool)> onInterrupt;
    // What a key left to do once libedit has handed the key back.
    std::function<void()> pending;
    bool reading { false };
    // A line was entered and no key has been read since: libedit still holds that line's text.
    bool lineEntered { false };
    // The lines entered, oldest first, and the one the up and down keys show (lines.size(): the line
    // being typed, kept in `edited` while older ones are shown).
    std::vector<std::string> lines;
    size_t shownLine { 0 };
    std::string edited;
    std::function<void()> onClearScreen;

    // What the terminal sent and the editor has not taken yet: whole keys, and runs of plain characters
    // that go into the line at once, so a pasted text costs time in its length rather than in its
    // square (each key drew the whole line again). `inputOffset` counts the bytes of the first already
    // taken.
    struct Input {
        std::string bytes;
        size_t characters { 0 };
        bool plain { false };
    };
    std::deque<Input> input;
    size_t inputOffset { 0 };
    bool runHandedOver { false };
    // After Esc the next characters may be the rest of a key (Alt and a letter): they come one by one.
    bool afterEscape { false };
    std::mbstate_t decoding {};

    bool isBound(const std::string& sequence) const
    {
        for (const char* known : { "\033[A", "\033[B", "\033[C", "\033[D", "\033OA", "\033OB", "\033OC", "\033OD",
                 "\033[3~", "\033[5~", "\033[6~", kHome, kEnd }) {
            if (sequence == known)
                return true;
        }
        return std::any_of(keys.begin(), keys.end(), [&](const Key& key) { return key.sequence == sequence; });
    }

    // Reads what the terminal has sent (waiting for it when nothing has come) and queues its keys;
    // 0 at the end of input, -1 on an error.
    int takeInput()
    {
        char buffer[65536];
        ssize_t got = 0;
        do
            got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return int(got);
        std::string bytes(buffer, size_t(got));
        // A key's sequence may be cut between two reads: its rest follows at once.
        auto split = Terminal::splitKeys(bytes);
        while (!split.empty() && isCutOff(split.back())) {
            pollfd more { STDIN_FILENO, POLLIN, 0 };
            if (::poll(&more, 1, kSequenceRestMilliseconds) <= 0)
                break;
            got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0)
                break;
            bytes.append(buffer, size_t(got));
            split = Terminal::splitKeys(bytes);
        }
        for (auto& key : split)
            queueKey(sameKeyAs(key));
        return 1;
    }

    void queueKey(std::string key)
    {
        // A sequence that nothing takes (Insert, the function keys, keys with modifiers) is ignored
        // rather than left to type its last characters into the line.
        if (isEscapeSequence(key) && !isCutOff(key) && !isBound(key))
            return;
        bool plain = isPlainCharacter(key);
        if (plain && !input.empty() && input.back().plain && (input.size() > 1 || inputOffset == 0)) {
            input.back().bytes += key;
            ++input.back().characters;
            return;
        }
        input.push_back({ std::move(key), 1, plain });
    }

    // libedit's reading of a character: from the keys queued, a run of plain characters as kRunKey.
    int nextCharacter(wchar_t* out)
    {
        while (input.empty()) {
            int got = takeInput();
            if (got <= 0)
                return got;
        }
        Input& key = input.front();
        if (inputOffset == 0 && key.plain && key.characters >= kShortestRun && !afterEscape) {
            if (!lineIsEmpty()) {
                runHandedOver = true;
                *out = kRunKey;
                return 1;
            }
            // On an empty line the first character comes as typed, where a key of the host may take it.
            uint32_t c = 0;
            size_t first = utf8SequenceAt(key.bytes, 0, c);
            Input rest { key.bytes.substr(first), key.characters - 1, true };
            key.bytes.resize(first);
            key.characters = 1;
            input.insert(input.begin() + 1, std::move(rest));
        }
        Input& current = input.front();
        if (inputOffset == 0 && !afterEscape && lineIsEmpty()) {
            if (auto action = typedKeyAction(current.bytes)) {
                // The key is the host's: libedit gets a key that does nothing and hands the action back.
                pending = std::move(action);
                input.pop_front();
                *out = kRunKey;
                return 1;
            }
        }
        wchar_t c = 0;
        size_t length
            = std::mbrtowc(&c, current.bytes.data() + inputOffset, current.bytes.size() - inputOffset, &decoding);
        if (length == size_t(-1) || length == size_t(-2)) {
            decoding = {};
            c = wchar_t(kReplacementCharacter);
            length = 1;
        } else if (length == 0) {
            length = 1;
        }
        inputOffset += length;
        if (inputOffset >= current.bytes.size()) {
            input.pop_front();
            inputOffset = 0;
        }
        afterEscape = c == 0x1B;
        *out = c;
        return 1;
    }

    std::function<void()> typedKeyAction(const std::string& sequence) const
    {
        for (auto& key : keys) {
            if (key.typed && key.sequence == sequence && key.actionFor) {
                if (auto action = key.actionFor())
                    return action;
            }
        }
        return nullptr;
    }

    unsigned char insertRun()
    {
        if (!runHandedOver || input.empty())
            return CC_NORM;
        runHandedOver = false;
        std::string run = std::move(input.front().bytes);
        input.pop_front();
        inputOffset = 0;
        el_insertstr(editor, run.c_str());
        return CC_REFRESH;
    }

    // Home and End on a typed line: its start and its end.
    unsigned char moveToEnd(bool end)
    {
        const LineInfoW* line = el_wline(editor);
        if (!line)
            return CC_NORM;
        el_cursor(editor, end ? int(line->lastchar - line->cursor) : -int(line->cursor - line->buffer));
        return CC_CURSOR;
    }

    bool lineIsEmpty() const
    {
        const LineInfo* line = el_line(editor);
        return !line || line->lastchar == line->buffer;
    }

    std::string text() const
    {
        const LineInfo* line = el_line(editor);
        return line ? std::string(line->buffer, line->lastchar) : std::string();
    }

    void replaceText(const std::string& text)
    {
        const LineInfoW* line = el_wline(editor);
        if (line) {
            el_cursor(editor, int(line->lastchar - line->cursor));
            el_deletestr(editor, int(line->lastchar - line->buffer));
        }
        if (!text.empty())
            el_insertstr(editor, text.c_str());
    }

    unsigned char walkHistory(int step)
    {
        if (step < 0 && shownLine == 0)
            return CC_REFRESH_BEEP;
        if (step > 0 && shownLine >= lines.size())
            return CC_REFRESH_BEEP;
        if (shownLine == lines.size())
            edited = text();
        shownLine = step < 0 ? shownLine - 1 : shownLine + 1;
        replaceText(shownLine == lines.size() ? edited : lines[shownLine]);
        return CC_REFRESH;
    }

    unsigned char completeWord()
    {
        if (!complete)
            return CC_REFRESH_BEEP;
        const LineInfo* line = el_line(editor);
        std::string before = line ? std::string(line->buffer, line->cursor) : std::string();
        auto completion = complete(before);
        if (completion.replacedCharacters > 0)
            el_deletestr(editor, int(completion.replacedCharacters));
        if (!completion.replacement.empty())
            el_insertstr(editor, completion.replacement.c_str());
        if (completion.choices.empty())
            return completion.replacement.empty() ? CC_REFRESH_BEEP : CC_REFRESH;
        if (showChoices) {
            pending = [this, choices = std::move(completion.choices)] { showChoices(choices); };
        }
        return CC_REFRESH;
    }

    unsigned char enterLine()
    {
        // The line ends as Enter ends it: the cursor leaves it, and the line ends in a line feed.
        const LineInfoW* line = el_wline(editor);
        if (line)
            el_cursor(editor, int(line->lastchar - line->cursor));
        el_insertstr(editor, "\n");
        std::fputs("\n", stdout);
        std::fflush(stdout);
        return CC_NEWLINE;
    }

    // What a key does on the command line when no action of the host takes it.
    unsigned char lineKey(const std::string& sequence)
    {
        if (isOneOf(sequence, "\033[C", "\033OC"))
            return el_cursor(editor, 1) >= 0 ? CC_CURSOR : CC_REFRESH;
        if (isOneOf(sequence, "\033[D", "\033OD"))
            return el_cursor(editor, -1) >= 0 ? CC_CURSOR : CC_REFRESH;
        if (isOneOf(sequence, "\033[A", "\033OA"))
            return walkHistory(-1);
        if (isOneOf(sequence, "\033[B", "\033OB"))
            return walkHistory(1);
        if (sequence == kHome || sequence == kEnd)
            return moveToEnd(sequence == kEnd);
        if (sequence == "\r" || sequence == "\n")
            return enterLine();
        if (sequence == "\t")
            return completeWord();
        return CC_REFRESH;
    }

    unsigned char handleKey(size_t index)
    {
        if (index >= keys.size())
            return CC_ERROR;
        const Key& key = keys[index];
        if (lineIsEmpty() && key.actionFor) {
            if (auto action = key.actionFor()) {
                pending = std::move(action);
                return CC_REFRESH;
            }
        }
        return lineKey(key.sequence);
    }

    unsigned char interrupt()
    {
        bool wasEmpty = lineIsEmpty();
        replaceText({});
        shownLine = lines.size();
        edited.clear();
        if (onInterrupt)
            pending = [this, wasEmpty] { onInterrupt(wasEmpty); };
        return CC_REFRESH;
    }

    void remember(const std::string& line)
    {
        if (line.find_first_not_of(' ') != std::string::npos && (lines.empty() || lines.back() != line)) {
            lines.push_back(line);
            if (lines.size() > kHistorySize)
                lines.erase(lines.begin());
            HistEvent event;
            ::history(history, &event, H_ENTER, line.c_str());
        }
        shownLine = lines.size();
        edited.clear();
    }

    static State* of(EditLine* editor)
    {
        State* state = nullptr;
        el_get(editor, EL_CLIENTDATA, &state);
        return state;
    }

    static char* promptOf(EditLine* editor) { return of(editor)->prompt.data(); }

    template <size_t N> static unsigned char keyFunction(EditLine* editor, int) { return of(editor)->handleKey(N); }

    template <size_t... N> static auto keyFunctions(std::index_sequence<N...>)
    {
        return std::array<unsigned char (*)(EditLine*, int), sizeof...(N)> { &keyFunction<N>... };
    }

    static unsigned char completeFunction(EditLine* editor, int) { return of(editor)->completeWord(); }
    static int readCharacter(EditLine* editor, wchar_t* out) { return of(editor)->nextCharacter(out); }
    static unsigned char insertRunFunction(EditLine* editor, int) { return of(editor)->insertRun(); }
    static unsigned char homeFunction(EditLine* editor, int) { return of(editor)->moveToEnd(false); }
    static unsigned char endFunction(EditLine* editor, int) { return of(editor)->moveToEnd(true); }
    static unsigned char clearScreenFunction(EditLine* editor, int)
    {
        State* state = of(editor);
        if (state->onClearScreen)
            state->pending = state->onClearScreen;
        return CC_NORM;
    }
    static unsigned char interruptFunction(EditLine* editor, int) { return of(editor)->interrupt(); }
};

LineEditor::LineEditor(std::string prompt, std::function<void(std::optional<std::string>)> onLine)
    : m_state(std::make_unique<State>())
{
    useUtf8Characters();
    m_state->prompt = std::move(prompt);
    m_state->onLine = std::move(onLine);
    EditLine* editor = el_init("tamsio-device", stdin, stdout, stderr);
    m_state->editor = editor;
    if (!editor)
        return;
    el_set(editor, EL_CLIENTDATA, m_state.get());
    el_set(editor, EL_EDITOR, "emacs");
    el_set(editor, EL_PROMPT, &State::promptOf);
    m_state->history = history_init();
    HistEvent event;
    history(m_state->history, &event, H_SETSIZE, int(kHistorySize));
    history(m_state->history, &event, H_SETUNIQUE, 1);
    el_set(editor, EL_HIST, history, m_state->history);
    // Ctrl-U deletes what is before the cursor, as in a shell.
    el_set(editor, EL_BIND, "^U", "vi-kill-line-prev", nullptr);
    // The Delete key deletes the character under the cursor, also where the terminal's description
    // does not name the key.
    el_set(editor, EL_BIND, "\033[3~", "ed-delete-next-char", nullptr);
    el_set(editor, EL_ADDFN, "tamsio-complete", "complete the word before the cursor", &State::completeFunction);
    el_set(editor, EL_BIND, "\t", "tamsio-complete", nullptr);
    // While a line is edited Ctrl-C reaches the editor as a key rather than as a signal that ends the
    // program: it clears the line, and the host decides what an empty line's Ctrl-C does.
    el_set(editor, EL_SETTY, "-d", "-isig", nullptr);
    el_set(editor, EL_ADDFN, "tamsio-interrupt", "clear the line", &State::interruptFunction);
    el_set(editor, EL_BIND, "^C", "tamsio-interrupt", nullptr);
    // The editor reads the terminal through the queue of keys (State::nextCharacter).
    el_set(editor, EL_GETCFN, &State::readCharacter);
    el_set(editor, EL_ADDFN, "tamsio-insert-run", "insert characters read at once", &State::insertRunFunction);
    el_set(editor, EL_BIND, kRunKeyName, "tamsio-insert-run", nullptr);
    // Home and End in the one form the queue gives them.
    el_set(editor, EL_ADDFN, "tamsio-home", "the line's start", &State::homeFunction);
    el_set(editor, EL_ADDFN, "tamsio-end", "the line's end", &State::endFunction);
    el_set(editor, EL_BIND, kHome, "tamsio-home", nullptr);
    el_set(editor, EL_BIND, kEnd, "tamsio-end", nullptr);
}

LineEditor::~LineEditor()
{
    if (m_state->editor) {
        el_set(m_state->editor, EL_UNBUFFERED, 0);
        el_end(m_state->editor);
    }
    if (m_state->history)
        history_end(m_state->history);
}

void LineEditor::start()
{
    if (!m_state->editor || m_state->reading)
        return;
    m_state->reading = true;
    // Unbuffered, libedit takes one key per call, switches the terminal to single keys and shows the
    // prompt at once.
    el_set(m_state->editor, EL_UNBUFFERED, 1);
}

bool LineEditor::isReading() const { return m_state->reading; }

void LineEditor::readKey()
{
    State& state = *m_state;
    if (!state.editor) {
        state.onLine(std::nullopt);
        return;
    }
    start();
    // Everything the terminal sent at once is taken now: lines pasted together are entered one by one,
    // as long as the host reads on after each.
    do
        takeKey();
    while (state.reading && !state.input.empty());
}

void LineEditor::takeKey()
{
    State& state = *m_state;
    int count = 0;
    errno = 0;
    const char* read = el_gets(state.editor, &count);
    int error = errno;
    state.lineEntered = false;
    if (state.pending) {
        auto pending = std::move(state.pending);
        state.pending = nullptr;
        pending();
        return;
    }
    if (!read || count <= 0) {
        // Nothing typed is left (a key deleted the last character), or the terminal is gone.
        if (count == 0 || error != 0) {
            state.reading = false;
            el_set(state.editor, EL_UNBUFFERED, 0);
            state.onLine(std::nullopt);
        }
        return;
    }
    std::string text(read, size_t(count));
    // Ctrl-D on an empty line ends the input, as in a shell.
    if (count == 1 && text[0] == '\004') {
        state.reading = false;
        el_set(state.editor, EL_UNBUFFERED, 0);
        state.onLine(std::nullopt);
        return;
    }
    if (text.back() != '\n' && text.back() != '\r')
        return;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // The line is done: libedit gives the terminal back until the next start().
    state.reading = false;
    state.lineEntered = true;
    el_set(state.editor, EL_UNBUFFERED, 0);
    state.remember(text);
    state.onLine(std::move(text));
}

void LineEditor::resized()
{
    if (m_state->editor)
        el_resize(m_state->editor);
}

void LineEditor::redraw()
{
    if (m_state->editor && m_state->reading)
        el_set(m_state->editor, EL_REFRESH);
}

void LineEditor::bindEmptyLineKey(const std::string& sequence, KeyAction actionFor)
{
    static const auto s_functions = State::keyFunctions(std::make_index_sequence<kMaximumKeys>());
    State& state = *m_state;
    if (!state.editor || state.keys.size() >= kMaximumKeys)
        return;
    size_t index = state.keys.size();
    bool typed = isTypedKey(sequence);
    state.keys.push_back({ sequence, std::move(actionFor), typed });
    if (typed)
        return;
    std::string name = "tamsio-key-" + std::to_string(index);
    el_set(state.editor, EL_ADDFN, name.c_str(), "a key of the host", s_functions[index]);
    el_set(state.editor, EL_BIND, sequence.c_str(), name.c_str(), nullptr);
}

void LineEditor::setCompletion(std::function<HostCommands::Completion(const std::string&)> complete,
    std::function<void(const std::vector<std::string>&)> showChoices)
{
    m_state->complete = std::move(complete);
    m_state->showChoices = std::move(showChoices);
}

void LineEditor::setInterruptHandler(std::function<void(bool)> onInterrupt)
{
    m_state->onInterrupt = std::move(onInterrupt);
}

void LineEditor::setClearScreenHandler(std::function<void()> onClearScreen)
{
    m_state->onClearScreen = std::move(onClearScreen);
    if (m_state->editor) {
        el_set(m_state->editor, EL_ADDFN, "tamsio-clear-screen", "draw the whole screen again",
            &State::clearScreenFunction);
        el_set(m_state->editor, EL_BIND, "^L", "tamsio-clear-screen", nullptr);
    }
}

std::string LineEditor::typedText() const
{
    if (!m_state->editor || m_state->lineEntered)
        return {};
    return m_state->text();
}

}
