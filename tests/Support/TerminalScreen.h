#pragma once

// What a person sees in their terminal, cell by cell: the output of a program in a PseudoTerminal as
// a terminal emulator (python3-pyte, through terminal_screen.py) draws it. A test checks the screen
// a program leaves, its colours included, instead of the escape sequences that made it.
//
//     PseudoTerminal app({ devicePath(), "app", "--root", root }, 100, 30);
//     ASSERT_TRUE(app.waitForScreen("RAW DATA"));
//     auto screen = app.screen();
//     auto [column, row] = *screen.find("Charge");
//     EXPECT_EQ(screen.cell(column, row).foreground, "default");

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct TerminalCell {
    // The cell's text: one character, or "" for the right half of a wide one.
    std::string text;
    // "default", a name of the eight colours ("red", "brightred"...) or six hex digits ("ff8000").
    std::string foreground;
    std::string background;
    bool bold { false };
    bool reverse { false };
};

class TerminalScreen {
public:
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    std::pair<int, int> cursor() const { return m_cursor; }
    // Whether the program is on the terminal's alternate screen (it switched and has not switched back).
    bool isAlternate() const { return m_alternate; }

    const TerminalCell& cell(int column, int row) const { return m_cells.at(size_t(row)).at(size_t(column)); }
    // A row's text, trailing blanks included (each cell as it shows; wide characters once).
    std::string line(int row) const;
    // Every row, each ending in "\n", trailing blanks removed.
    std::string text() const;
    bool contains(const std::string& text) const { return find(text).has_value(); }
    // Column and row where `text` begins within one row, or nothing.
    std::optional<std::pair<int, int>> find(const std::string& text) const;

    // Parses the emulator's JSON line; an empty screen when it is not one.
    static TerminalScreen fromJSON(const std::string& json);

private:
    int m_columns { 0 };
    int m_rows { 0 };
    std::pair<int, int> m_cursor { 0, 0 };
    bool m_alternate { false };
    std::vector<std::vector<TerminalCell>> m_cells;
};

}
