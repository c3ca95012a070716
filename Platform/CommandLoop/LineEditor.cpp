#include "LineEditor.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <histedit.h>
#include <langinfo.h>

namespace platform {

namespace {

    constexpr size_t kMaximumKeys = 8;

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

}

struct LineEditor::State {
    EditLine* editor { nullptr };
    History* history { nullptr };
    std::string prompt;
    std::function<void(std::optional<std::string>)> onLine;
    struct Key {
        std::string sequence;
        std::function<void()> action;
    };
    std::vector<Key> keys;
    std::function<void()> pendingAction;
    bool reading { false };

    bool lineIsEmpty() const
    {
        const LineInfo* line = el_line(editor);
        return !line || line->lastchar == line->buffer;
    }

    unsigned char handleKey(size_t index)
    {
        if (index >= keys.size())
            return CC_ERROR;
        const Key& key = keys[index];
        if (lineIsEmpty()) {
            pendingAction = key.action;
            return CC_REFRESH;
        }
        if (key.sequence == "\033[C" || key.sequence == "\033OC")
            return el_cursor(editor, 1) >= 0 ? CC_CURSOR : CC_REFRESH;
        if (key.sequence == "\033[D" || key.sequence == "\033OD")
            return el_cursor(editor, -1) >= 0 ? CC_CURSOR : CC_REFRESH;
        return CC_REFRESH;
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
    history(m_state->history, &event, H_SETSIZE, 500);
    history(m_state->history, &event, H_SETUNIQUE, 1);
    el_set(editor, EL_HIST, history, m_state->history);
    // Ctrl-U deletes what is before the cursor, as in a shell.
    el_set(editor, EL_BIND, "^U", "vi-kill-line-prev", nullptr);
    // The Delete key deletes the character under the cursor, also where the terminal's description
    // does not name the key.
    el_set(editor, EL_BIND, "\033[3~", "ed-delete-next-char", nullptr);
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
    if (state.pendingAction) {
        auto action = std::move(state.pendingAction);
        state.pendingAction = nullptr;
        action();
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
    el_set(state.editor, EL_UNBUFFERED, 0);
    if (text.find_first_not_of(' ') != std::string::npos) {
        HistEvent event;
        history(state.history, &event, H_ENTER, text.c_str());
    }
    state.onLine(std::move(text));
}

void LineEditor::resized()
{
    if (m_state->editor)
        el_resize(m_state->editor);
}

void LineEditor::bindEmptyLineKey(const std::string& sequence, std::function<void()> action)
{
    static const auto s_functions = State::keyFunctions(std::make_index_sequence<kMaximumKeys>());
    State& state = *m_state;
    if (!state.editor || state.keys.size() >= kMaximumKeys)
        return;
    size_t index = state.keys.size();
    state.keys.push_back({ sequence, std::move(action) });
    std::string name = "tamsio-key-" + std::to_string(index);
    el_set(state.editor, EL_ADDFN, name.c_str(), "a key of the host", s_functions[index]);
    el_set(state.editor, EL_BIND, sequence.c_str(), name.c_str(), nullptr);
}

std::string LineEditor::typedText() const
{
    if (!m_state->editor)
        return {};
    const LineInfo* line = el_line(m_state->editor);
    return line ? std::string(line->buffer, line->lastchar) : std::string();
}

}
