#include "TerminalSessions.h"

#include "HostCommands.h"
#include "LineEditor.h"
#include "Terminal.h"
#include "TextWidth.h"

#include <Base/RunLoop.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::terminal_sessions {

namespace {

    // What the sessions of a terminal share: Tab's completion, Ctrl-C, and the wait shown as it runs.
    class TerminalSession {
    protected:
        explicit TerminalSession(std::string prompt)
            : m_editor(std::move(prompt), [this](std::optional<std::string> line) { onLine(std::move(line)); })
        {
            m_editor.setCompletion([](const std::string& typed) { return HostCommands::shared().complete(typed); },
                [this](const std::vector<std::string>& choices) { showChoices(choices); });
            m_editor.setInterruptHandler([this](bool lineWasEmpty) { interrupted(lineWasEmpty); });
        }

        virtual ~TerminalSession()
        {
            s_showWaitProgress = nullptr;
            Terminal::onInterrupt(nullptr);
        }

        virtual void onLine(std::optional<std::string> line) = 0;
        virtual void showChoices(const std::vector<std::string>& choices) = 0;
        virtual void showWaitProgress(const std::string& text) = 0;
        // A reply of the session's own (how to quit), shown as the replies of a command are.
        virtual void tell(const std::string& text) = 0;

        void armInterrupts()
        {
            s_showWaitProgress = [this](const std::string& text) { showWaitProgress(text); };
            // Ctrl-C reaches the editor as a key while a line is typed; during a command it is a signal.
            Terminal::onInterrupt([this] {
                if (s_waiting)
                    s_waitStopped = true;
                else if (m_editor.isReading())
                    interrupted(true);
            });
        }

        // Ctrl-C cleared the line; on an empty line the first says how to quit and the second quits.
        void interrupted(bool lineWasEmpty)
        {
            if (!lineWasEmpty) {
                m_quitArmed = false;
                return;
            }
            if (m_quitArmed) {
                quitByInterrupt();
                return;
            }
            m_quitArmed = true;
            tell("Ctrl-C again ends the program, as do quit and Ctrl-D");
        }

        virtual void quitByInterrupt() { RunLoop::main().stop(); }

        LineEditor m_editor;
        bool m_quitArmed { false };
    };

    std::string joinedChoices(const std::vector<std::string>& choices)
    {
        std::string text;
        for (auto& choice : choices)
            text += (text.empty() ? "" : "  ") + choice;
        return text;
    }

    // A plain command line: prompt, echo and editing by the line editor, replies printed below.
    class LineSession final : public TerminalSession {
    public:
        explicit LineSession(std::string prompt)
            : TerminalSession(std::move(prompt))
        {
        }

        void run()
        {
            auto& loop = RunLoop::main();
            Terminal::saveSettings();
            Terminal::onResize([this] { m_editor.resized(); });
            armInterrupts();
            m_editor.start();
            loop.addSource(STDIN_FILENO, [this] { m_editor.readKey(); });
            loop.run();
            loop.removeSource(STDIN_FILENO);
        }

    private:
        void onLine(std::optional<std::string> line) override
        {
            auto& loop = RunLoop::main();
            if (!line) {
                std::fputs("\n", stdout);
                loop.stop();
                return;
            }
            m_quitArmed = false;
            loop.removeSource(STDIN_FILENO);
            bool goOn = runLine(*line);
            std::fflush(stdout);
            std::fflush(stderr);
            if (!goOn) {
                loop.stop();
                return;
            }
            m_editor.start();
            loop.addSource(STDIN_FILENO, [this] { m_editor.readKey(); });
        }

        // Below the line, which then comes again under them.
        void showChoices(const std::vector<std::string>& choices) override { tell(joinedChoices(choices)); }

        void tell(const std::string& text) override
        {
            std::fputs(("\n" + terminalSafeText(text) + "\n").c_str(), stdout);
            std::fflush(stdout);
            m_editor.redraw();
        }

        // On the one line, written over as the wait goes on; a dumb terminal knows the carriage return.
        void showWaitProgress(const std::string& text) override
        {
            std::string line = terminalSafeText(text);
            size_t width = displayWidth(line);
            std::fputs(("\r" + line + std::string(m_progressWidth > width ? m_progressWidth - width : 0, ' ')
                           + (text.empty() ? "\r" : ""))
                           .c_str(),
                stdout);
            m_progressWidth = text.empty() ? 0 : width;
            std::fflush(stdout);
        }

        void quitByInterrupt() override
        {
            std::fputs("\n", stdout);
            TerminalSession::quitByInterrupt();
        }

        size_t m_progressWidth { 0 };
    };

    // A long text over the screen (the help, a snapshot), scrolled by the person and closed with q or Esc.
    struct TextPane {
        std::string title;
        std::vector<std::string> lines;
        long top { 0 };
    };

    // The device's screen on the alternate screen, the replies under it and the command line on the
    // last row, which alone scrolls.
    class ScreenSession final : public TerminalSession {
    public:
        explicit ScreenSession(std::string prompt)
            : TerminalSession(std::move(prompt))
        {
        }

        void run()
        {
            auto& loop = RunLoop::main();
            auto& commands = HostCommands::shared();
            m_colours = Terminal::colours();
            Terminal::enterAlternateScreen();
            layOut();
            Terminal::onResize([this] {
                layOut();
                m_editor.resized();
                // The prompt and what was typed come again on the command line, where layOut left the cursor.
                m_editor.redraw();
            });
            armInterrupts();
            // Ctrl-L draws the whole screen again, as after a resize, with the typed line under it.
            m_editor.setClearScreenHandler([this] {
                layOut();
                m_editor.redraw();
            });
            // A key may mean several things (up moves through the open menu, else recalls the line
            // before): the first of the host's keys that applies now takes it.
            std::vector<std::string> sequences;
            for (auto& key : commands.keys()) {
                if (std::find(sequences.begin(), sequences.end(), key.sequence) == sequences.end())
                    sequences.push_back(key.sequence);
            }
            for (auto& sequence : sequences) {
                m_editor.bindEmptyLineKey(sequence, [this, sequence]() -> std::function<void()> {
                    for (auto& key : HostCommands::shared().keys()) {
                        if (key.sequence != sequence || !key.commandLine)
                            continue;
                        if (auto commandLine = key.commandLine(); !commandLine.empty())
                            return [this, commandLine] { runKeyCommand(commandLine); };
                    }
                    return nullptr;
                });
            }
            commands.setTextShower(
                [this](const std::string& title, const std::string& text) { openPane(title, text); });
            commands.setAfterCommand([this] { draw(); });
            // The screen is composed again only after the program did something (a timer fired, a
            // notification or a transfer's answer arrived, a key was read), and only the rows that
            // changed are written; an idle program draws nothing.
            loop.setBeforeWaiting([this] { draw(); });
            m_editor.start();
            loop.addSource(STDIN_FILENO, [this] { readInput(); });
            loop.run();
            loop.removeSource(STDIN_FILENO);
            loop.setBeforeWaiting(nullptr);
            commands.setAfterCommand(nullptr);
            commands.setTextShower(nullptr);
            Terminal::restore();
        }

    private:
        void layOut()
        {
            m_size = Terminal::size();
            m_shown.clear();
            // Only the last two rows scroll (the command line and the one above it, which the next
            // drawing repaints); the screen above stays put. A region needs two rows at least.
            std::string setUp = "\033[2J\033[" + std::to_string(std::max(1, m_size.rows - 1)) + ";"
                + std::to_string(m_size.rows) + "r\033[" + std::to_string(m_size.rows) + ";1H";
            std::fputs(setUp.c_str(), stdout);
            draw();
        }

        std::vector<std::string> composeRows()
        {
            auto& commands = HostCommands::shared();
            size_t columns = size_t(std::max(1, m_size.columns));
            bool coloured = m_colours != Terminal::Colours::None;
            std::vector<std::string> below;
            auto addLines = [&](const std::string& text) {
                size_t start = 0;
                while (start < text.size()) {
                    size_t end = text.find('\n', start);
                    if (end == std::string::npos)
                        end = text.size();
                    // Escaped before the error's colour is put around it, so only the colour is a sequence.
                    std::string line = terminalSafeText(text.substr(start, end - start));
                    bool error = line.starts_with("error: ");
                    for (auto& part : wrapToWidth(line, columns))
                        below.push_back(error && coloured ? "\033[1;31m" + part + "\033[0m" : part);
                    start = end + 1;
                }
            };
            addLines(commands.footer());
            addLines(commands.message());
            addLines(m_waitProgress);
            int screenRows = std::max(1, m_size.rows - 1 - int(below.size()));
            std::string screen = commands.screen() ? commands.screen()(m_size.columns, screenRows) : std::string();
            std::vector<std::string> rows;
            size_t start = 0;
            while (start < screen.size() && int(rows.size()) < screenRows) {
                size_t end = screen.find('\n', start);
                if (end == std::string::npos)
                    end = screen.size();
                // A row wider than the terminal (a note on a narrow one) goes on in the rows below
                // instead of being cut off.
                for (auto& part : wrapToWidth(screen.substr(start, end - start), columns))
                    rows.push_back(part);
                start = end + 1;
            }
            if (int(rows.size()) > screenRows)
                rows.resize(size_t(screenRows));
            // Replies beyond the terminal keep their last lines.
            int room = std::max(0, m_size.rows - 1 - int(rows.size()));
            if (int(below.size()) > room)
                below.erase(below.begin(), below.end() - room);
            rows.insert(rows.end(), below.begin(), below.end());
            rows.resize(size_t(std::max(0, m_size.rows - 1)));
            if (m_pane)
                drawPane(rows);
            return rows;
        }

        // The pane over the rows, with a margin of the screen around it where the terminal has room.
        void drawPane(std::vector<std::string>& rows)
        {
            int area = int(rows.size());
            int left = m_size.columns >= 40 ? 2 : 0;
            int top = area >= 14 ? 1 : 0;
            int width = m_size.columns - 2 * left;
            int height = area - 2 * top;
            if (width < 8 || height < 3)
                return;
            size_t inner = size_t(width - 4);
            std::vector<std::string> lines;
            for (auto& line : m_pane->lines) {
                for (auto& part : wrapToWidth(line, inner))
                    lines.push_back(part);
            }
            long page = height - 2;
            long lastTop = std::max(0L, long(lines.size()) - page);
            m_pane->top = std::clamp(m_pane->top, 0L, lastTop);
            m_panePage = page;

            std::string style;
            if (m_colours == Terminal::Colours::TrueColour)
                style = "\033[38;2;230;230;230;48;2;38;42;50m";
            else if (m_colours == Terminal::Colours::Palette256)
                style = "\033[38;5;254;48;5;236m";
            auto border = [&](const std::string& text) {
                std::string middle = clipToWidth(text, size_t(width - 2));
                return "+" + middle + std::string(size_t(width - 2) - displayWidth(middle), '-') + "+";
            };
            std::vector<std::string> pane;
            pane.push_back(border("- \033[1m" + m_pane->title + "\033[22m" + style + " "));
            for (long index = 0; index < page; ++index) {
                size_t line = size_t(m_pane->top + index);
                pane.push_back("| " + padToWidth(line < lines.size() ? lines[line] : "", inner) + " |");
            }
            // How to close it first: a narrow terminal cuts the rest.
            std::string where = lastTop > 0 ? "; lines " + std::to_string(m_pane->top + 1) + "-"
                    + std::to_string(std::min<long>(m_pane->top + page, long(lines.size()))) + " of "
                    + std::to_string(lines.size()) + ", Up/Down/PgUp/PgDn scroll"
                                            : std::string();
            pane.push_back(border("- q or Esc closes" + where + " "));
            for (size_t index = 0; index < pane.size(); ++index) {
                std::string& row = rows[size_t(top) + index];
                row = padToWidth(row, size_t(left)) + "\033[0m" + style + pane[index] + "\033[0m"
                    + dropWidth(row, size_t(left + width));
            }
        }

        void openPane(const std::string& title, const std::string& text)
        {
            TextPane pane;
            pane.title = title;
            size_t start = 0;
            while (start < text.size()) {
                size_t end = std::min(text.find('\n', start), text.size());
                pane.lines.push_back(text.substr(start, end - start));
                start = end + 1;
            }
            m_pane = std::move(pane);
        }

        // Keys go to the pane while it is open, else to the command line. The pane takes one key at a
        // time, so the keys typed after the one that closes it are the command line's.
        void readInput()
        {
            if (!m_pane) {
                m_editor.readKey();
                return;
            }
            std::string key = readKey();
            if (key.empty())
                return;
            for (auto& one : Terminal::splitKeys(key)) {
                if (m_pane)
                    paneKey(one);
            }
            draw();
        }

        // One key's bytes from standard input: an escape sequence whole (a lone Esc is the key Esc), a
        // character whole; empty when nothing could be read.
        std::string readKey()
        {
            std::string key;
            auto readByte = [&key](bool onlyIfWaiting) {
                if (onlyIfWaiting) {
                    pollfd input { STDIN_FILENO, POLLIN, 0 };
                    if (::poll(&input, 1, 0) <= 0)
                        return false;
                }
                char byte = 0;
                if (::read(STDIN_FILENO, &byte, 1) != 1)
                    return false;
                key += byte;
                return true;
            };
            if (!readByte(false))
                return key;
            auto first = static_cast<unsigned char>(key[0]);
            if (key[0] == '\033' && readByte(true) && (key[1] == '[' || key[1] == 'O')) {
                while (readByte(true)) {
                    auto last = static_cast<unsigned char>(key.back());
                    if (last >= 0x40 && last <= 0x7E)
                        break;
                }
            } else if (first >= 0xC0) {
                size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
                while (key.size() < length && readByte(true)) { }
            }
            return key;
        }

        void paneKey(const std::string& key)
        {
            long& top = m_pane->top;
            if (key == "q" || key == "Q" || key == "\033" || key == "\003") {
                m_pane.reset();
            } else if (key == "\033[A" || key == "\033OA" || key == "k") {
                top -= 1;
            } else if (key == "\033[B" || key == "\033OB" || key == "j" || key == "\r" || key == "\n") {
                top += 1;
            } else if (key == "\033[5~" || key == "b") {
                top -= std::max(1L, m_panePage - 1);
            } else if (key == "\033[6~" || key == " ") {
                top += std::max(1L, m_panePage - 1);
            } else if (key == "\033[H" || key == "\033OH" || key == "\033[1~" || key == "\033[7~" || key == "g") {
                top = 0;
            } else if (key == "\033[F" || key == "\033OF" || key == "\033[4~" || key == "\033[8~" || key == "G") {
                top = 1L << 30;
            }
        }

        // Writes the rows that changed, leaving the command line's cursor where it was.
        void draw()
        {
            auto rows = composeRows();
            std::string out;
            for (size_t index = 0; index < rows.size(); ++index) {
                if (index < m_shown.size() && m_shown[index] == rows[index])
                    continue;
                out += "\033[" + std::to_string(index + 1) + ";1H\033[0m" + rows[index] + "\033[0m\033[K";
            }
            m_shown = std::move(rows);
            if (out.empty())
                return;
            out = "\0337\033[?25l" + out + "\0338\033[?25h";
            std::fputs(out.c_str(), stdout);
            std::fflush(stdout);
        }

        void runKeyCommand(const std::string& commandLine)
        {
            auto& loop = RunLoop::main();
            m_quitArmed = false;
            loop.removeSource(STDIN_FILENO);
            if (!runLine(commandLine))
                loop.stop();
            else
                loop.addSource(STDIN_FILENO, [this] { readInput(); });
            draw();
        }

        void onLine(std::optional<std::string> line) override
        {
            auto& loop = RunLoop::main();
            if (!line) {
                loop.stop();
                return;
            }
            m_quitArmed = false;
            loop.removeSource(STDIN_FILENO);
            // The entered line scrolled into the row above the command line.
            if (!m_shown.empty())
                m_shown.back() = "\001";
            bool goOn = runLine(*line);
            if (!goOn) {
                loop.stop();
                return;
            }
            draw();
            std::fputs(("\033[" + std::to_string(m_size.rows) + ";1H").c_str(), stdout);
            m_editor.start();
            loop.addSource(STDIN_FILENO, [this] { readInput(); });
        }

        // On the reply rows, in place of the last command's replies.
        void showChoices(const std::vector<std::string>& choices) override { tell(joinedChoices(choices)); }

        void tell(const std::string& text) override
        {
            auto& commands = HostCommands::shared();
            commands.clearMessage();
            commands.say(text);
            draw();
        }

        void showWaitProgress(const std::string& text) override
        {
            m_waitProgress = text;
            draw();
        }

        Terminal::Size m_size;
        Terminal::Colours m_colours { Terminal::Colours::None };
        std::vector<std::string> m_shown;
        std::optional<TextPane> m_pane;
        long m_panePage { 1 };
        std::string m_waitProgress;
    };

}

void runLineSession(const std::string& prompt)
{
    LineSession(prompt).run();
}

void runScreenSession(const std::string& prompt)
{
    ScreenSession(prompt).run();
}

}
