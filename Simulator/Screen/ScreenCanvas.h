#pragma once

// The screen as cells, each a character with its colours, before it goes to a terminal. The
// snapshot writes its lines into it (texts that carry their own colours as 24-bit SGR sequences),
// lays boxes over them (an alert, a sheet, the side menu's drawer) and then writes the cells out at
// the depth the terminal shows: 24-bit colours, the nearest of the xterm palette's 256, or none, in
// which case only bold, dim and reverse video are left and nothing depends on colour alone.

#include <CommandLoop/Terminal.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class UIColor;

namespace platform {

struct ScreenColour {
    uint8_t red { 0 };
    uint8_t green { 0 };
    uint8_t blue { 0 };

    static ScreenColour of(const UIColor&);
    // "#rrggbb".
    std::string hex() const;
    // The index of the nearest colour of the xterm palette's 6 × 6 × 6 cube and grey ramp (16 to 255).
    int paletteIndex() const;
    bool operator==(const ScreenColour&) const = default;
};

struct CellStyle {
    std::optional<ScreenColour> foreground;
    std::optional<ScreenColour> background;
    bool bold { false };
    bool dim { false };
    bool reverse { false };
    bool operator==(const CellStyle&) const = default;
};

struct ScreenCell {
    // One character of one column; empty for the second column of a wide character.
    std::string text { " " };
    CellStyle style;
};

// The SGR sequences the snapshot puts into its texts; the canvas reads these back.
std::string foregroundEscape(const UIColor&);
constexpr const char* kBoldEscape = "\033[1m";
constexpr const char* kReverseEscape = "\033[7m";
// Back to the line's own style (its background stays).
constexpr const char* kPlainEscape = "\033[0m";

class ScreenCanvas {
public:
    ScreenCanvas(size_t columns, size_t rows, CellStyle base = {});

    size_t columns() const { return m_columns; }
    size_t rows() const { return m_rows; }
    ScreenCell& at(size_t column, size_t row) { return m_cells[row * m_columns + column]; }
    const ScreenCell& at(size_t column, size_t row) const { return m_cells[row * m_columns + column]; }

    // Fills `width` cells from (column, row) with blanks of `style`.
    void fill(size_t column, size_t row, size_t width, const CellStyle& style);
    // Writes `text` (with the sequences above) from (column, row), at most `width` columns, in
    // `style` where the text sets nothing else; returns the columns written.
    size_t write(size_t column, size_t row, std::string_view text, const CellStyle& style, size_t width);
    // Darkens the cells of a rectangle (what lies under a drawer or a dialog).
    void dim(size_t column, size_t row, size_t width, size_t height);

    // The cells as a terminal of that depth shows them, a line per row, each ending in "\n".
    std::string encode(Terminal::Colours) const;

private:
    size_t m_columns;
    size_t m_rows;
    std::vector<ScreenCell> m_cells;
};

}
