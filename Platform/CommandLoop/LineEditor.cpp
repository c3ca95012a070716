#include "LineEditor.h"

#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <histedit.h>
#include <langinfo.h>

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

}

struct LineEditor::State {
    EditLine* editor { nullptr };
    History* history { nullptr };
    std::string prompt;
    std::function<void(std::optional<std::string>)> onLine;
    struct Key {
        std::string sequence;
        KeyAction actionFor;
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
    state.keys.push_back({ sequence, std::move(actionFor) });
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

void LineEditor::pushKeys(const std::string& keys)
{
    if (m_state->editor && !keys.empty())
        el_push(m_state->editor, keys.c_str());
}

std::string LineEditor::typedText() const
{
    if (!m_state->editor || m_state->lineEntered)
        return {};
    return m_state->text();
}

}
