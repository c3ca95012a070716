#pragma once

// The real app in a pseudo-terminal, drawn cell by cell through a terminal emulator: the phone's frame
// (its dark edge), the pages opened from the menu, and what the screen shows of rows and characters.

#include <Support/DeviceProcess.h>
#include <Support/PseudoTerminal.h>

#include <CommandLoop/TextWidth.h>

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace phone_screen {

using testing_support::PseudoTerminal;
using testing_support::TerminalScreen;

constexpr const char* kPrompt = "Tamsio_Ruzuz> ";
// The phone's dark edge: blanks in reverse video in this colour.
constexpr const char* kBezel = "1c1c1f";

struct Size {
    int columns;
    int rows;
};

inline std::string sizeName(const Size& size) { return std::to_string(size.columns) + "x" + std::to_string(size.rows); }

struct Frame {
    int left { -1 };
    int top { -1 };
    int right { -1 };
    int bottom { -1 };
    bool operator==(const Frame&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Frame& frame)
{
    return out << "(" << frame.left << "," << frame.top << ")-(" << frame.right << "," << frame.bottom << ")";
}

inline bool isBezel(const testing_support::TerminalCell& cell) { return cell.reverse && cell.foreground == kBezel; }

// The cells of the phone's edge, as the smallest rectangle around them.
inline Frame frameOf(const TerminalScreen& screen)
{
    Frame frame;
    for (int row = 0; row < screen.rows(); ++row) {
        for (int column = 0; column < screen.columns(); ++column) {
            if (!isBezel(screen.cell(column, row)))
                continue;
            frame.left = frame.left < 0 ? column : std::min(frame.left, column);
            frame.top = frame.top < 0 ? row : std::min(frame.top, row);
            frame.right = std::max(frame.right, column);
            frame.bottom = std::max(frame.bottom, row);
        }
    }
    return frame;
}

// Characters a terminal may draw one or two columns wide: none of them may be part of the drawing.
// The temperature's unit is the app's own text, not a glyph of the drawing.
inline std::string ambiguousCharacters(const TerminalScreen& screen)
{
    std::string found;
    for (int row = 0; row < screen.rows(); ++row) {
        for (int column = 0; column < screen.columns(); ++column) {
            const std::string& text = screen.cell(column, row).text;
            if (text.empty() || static_cast<unsigned char>(text[0]) < 0x80 || text == "\u00b0")
                continue;
            UChar32 c = 0;
            int32_t at = 0;
            U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, int32_t(text.size()), c);
            if (u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH) == U_EA_AMBIGUOUS || platform::displayWidth(text) != 1)
                found += text + " ";
        }
    }
    return found;
}

// The number the screen shows before a row's title ("  5 TEMPERATURE").
inline std::string rowNumber(const TerminalScreen& screen, const std::string& title)
{
    auto at = screen.find(" " + title);
    if (!at)
        return {};
    std::string line = screen.line(at->second).substr(0, size_t(at->first));
    auto end = line.find_last_of("0123456789");
    if (end == std::string::npos)
        return {};
    auto start = line.find_last_not_of("0123456789", end);
    return line.substr(
        start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

class PhoneScreen : public testing_support::DeviceProcessTest {
protected:
    void SetUp() override
    {
        DeviceProcessTest::SetUp();
        turnAdvertisingOff();
    }

    std::unique_ptr<PseudoTerminal> launch(Size size, std::map<std::string, std::string> environment = {})
    {
        environment.emplace("COLORTERM", "truecolor");
        auto terminal = std::make_unique<PseudoTerminal>(commandLine({ "app" }), size.columns, size.rows, environment);
        EXPECT_TRUE(terminal->waitFor(kPrompt)) << terminal->output();
        return terminal;
    }

    // Opens a page from the side menu and waits until the screen shows `shows`.
    static bool open(PseudoTerminal& terminal, const std::string& page, const std::string& shows)
    {
        terminal.type("menu\r");
        if (!terminal.waitFor(kPrompt))
            return false;
        terminal.type("choose " + page + "\r");
        return terminal.waitFor(kPrompt) && terminal.waitForScreen(shows);
    }

    // Pages down with Page Down, one page at a time (each must change the screen), until the page says it
    // is at its end; at most `pages` times.
    static testing::AssertionResult pageDownToTheEnd(PseudoTerminal& terminal, int pages)
    {
        for (int page = 0; page < pages; ++page) {
            std::string before = terminal.screen().text();
            terminal.type("\033[6~");
            if (!terminal.waitForScreen([&](const TerminalScreen& shown) { return shown.text() != before; }))
                return testing::AssertionFailure() << "Page Down changed nothing\n" << terminal.screen().text();
            if (terminal.screen().contains("already at the end"))
                return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "not at the end after " << pages << " pages\n" << terminal.screen().text();
    }
};

}
