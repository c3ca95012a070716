/*
 * Keeps the screen as a grid of styled cells and turns it into terminal output. write reads the
 * SGR sequences inside a text back into each cell's CellStyle, counted from the caller's base
 * style, and places characters by display width, leaving a wide character's extra columns as empty
 * cells; fill and dim then change rectangles. encode walks each row, emits a sequence only where
 * the style changes and renders colours at the terminal's depth using ScreenColour's conversions.
 */
#include "ScreenCanvas.h"

#include <UIKit/UIColor.h>

#include <Base/Utf8.h>
#include <CommandLoop/TextWidth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

    uint8_t channel(double value)
    {
        // A component from 0 to 1 becomes 0 to 255, with NaN as 0 and anything outside clamped:
        // 0.5 gives lround(127.5), 128.
        return uint8_t(std::lround(std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 1.0) * 255));
    }

    std::string rgb(ScreenColour colour)
    {
        return std::to_string(colour.red) + ";" + std::to_string(colour.green) + ";" + std::to_string(colour.blue);
    }

    // The parameters of one SGR sequence ("38;2;1;2;3") applied to `style`; `base` is what "0" goes
    // back to.
    void applySgr(std::string_view parameters, CellStyle& style, const CellStyle& base)
    {
        // Each field between semicolons becomes a number, empty or non-numeric ones 0, so an empty
        // parameter list reads as {0}, a reset, and "1;" as {1, 0}.
        std::vector<int> values;
        size_t start = 0;
        while (start <= parameters.size()) {
            size_t end = std::min(parameters.find(';', start), parameters.size());
            values.push_back(std::atoi(std::string(parameters.substr(start, end - start)).c_str()));
            start = end + 1;
        }
        for (size_t i = 0; i < values.size(); ++i) {
            int value = values[i];
            if (value == 0) {
                style = base;
            } else if (value == 1) {
                style.bold = true;
            } else if (value == 2) {
                style.dim = true;
            } else if (value == 7) {
                style.reverse = true;
            } else if (value == 22) {
                style.bold = false;
                style.dim = false;
            } else if (value == 27) {
                style.reverse = false;
            } else if (value == 39) {
                style.foreground = base.foreground;
            } else if (value == 49) {
                style.background = base.background;
            } else if ((value == 38 || value == 48) && i + 4 < values.size() && values[i + 1] == 2) {
                ScreenColour colour { uint8_t(std::clamp(values[i + 2], 0, 255)),
                    uint8_t(std::clamp(values[i + 3], 0, 255)), uint8_t(std::clamp(values[i + 4], 0, 255)) };
                (value == 38 ? style.foreground : style.background) = colour;
                i += 4;
            }
        }
    }

    // `colour` mixed with `other` by `amount` (0: the colour, 1: the other).
    ScreenColour mixed(ScreenColour colour, ScreenColour other, double amount)
    {
        // Linear interpolation per channel: 200 toward 0 at 0.55 gives lround(200 − 110), 90.
        auto mix
            = [amount](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (double(b) - double(a)) * amount)); };
        return { mix(colour.red, other.red), mix(colour.green, other.green), mix(colour.blue, other.blue) };
    }

    std::string sgrOf(const CellStyle& style, bool blockAsReverse, Terminal::Colours colours)
    {
        // Every sequence starts from 0, so it sets the whole style rather than adding to the last,
        // which lets encode compare sequences as strings. blockAsReverse inverts reverse video for
        // a block drawn as a blank; with no colours only the attributes remain. Bold red in true
        // colour gives "\033[0;1;38;2;255;0;0m".
        std::string codes = "0";
        if (style.bold)
            codes += ";1";
        if (style.dim)
            codes += ";2";
        if (style.reverse != blockAsReverse)
            codes += ";7";
        if (colours == Terminal::Colours::TrueColour) {
            if (style.foreground)
                codes += ";38;2;" + rgb(*style.foreground);
            if (style.background)
                codes += ";48;2;" + rgb(*style.background);
        } else if (colours == Terminal::Colours::Palette256) {
            if (style.foreground)
                codes += ";38;5;" + std::to_string(style.foreground->paletteIndex());
            if (style.background)
                codes += ";48;5;" + std::to_string(style.background->paletteIndex());
        }
        return "\033[" + codes + "m";
    }

}

ScreenColour ScreenColour::of(const UIColor& colour)
{
    return { channel(colour.red()), channel(colour.green()), channel(colour.blue()) };
}

std::string ScreenColour::hex() const
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    for (uint8_t value : { red, green, blue }) {
        text += kDigits[value >> 4];
        text += kDigits[value & 0xF];
    }
    return text;
}

int ScreenColour::paletteIndex() const
{
    // The cube's levels, and the nearest level of each channel.
    static constexpr std::array<int, 6> kLevels { 0, 95, 135, 175, 215, 255 };
    auto nearestLevel = [](int value) {
        size_t best = 0;
        for (size_t i = 1; i < kLevels.size(); ++i) {
            if (std::abs(kLevels[i] - value) < std::abs(kLevels[best] - value))
                best = i;
        }
        return best;
    };
    auto distance = [this](int r, int g, int b) {
        return (r - red) * (r - red) + (g - green) * (g - green) + (b - blue) * (b - blue);
    };
    // For {128, 128, 128} each channel's nearest level is 135 (index 2), so the cube is 16 + 72 +
    // 12 + 2 = 102 at distance 147; the grey step is 12, grey 128 at distance 0, so the result is
    // 244.
    size_t r = nearestLevel(red);
    size_t g = nearestLevel(green);
    size_t b = nearestLevel(blue);
    int cube = 16 + int(36 * r + 6 * g + b);
    int cubeDistance = distance(kLevels[r], kLevels[g], kLevels[b]);
    // The grey ramp runs from 8 to 238 in steps of 10.
    int average = (red + green + blue) / 3;
    // Adding 5 before the division rounds to the nearest step, clamped to the 24 greys 232 to 255;
    // a tie with the cube keeps the cube.
    int step = std::clamp((average - 8 + 5) / 10, 0, 23);
    int grey = 8 + 10 * step;
    return distance(grey, grey, grey) < cubeDistance ? 232 + step : cube;
}

std::string foregroundEscape(const UIColor& colour) { return "\033[38;2;" + rgb(ScreenColour::of(colour)) + "m"; }

// Cells lie row after row, all blanks of `base`; at indexes them without bounds checks, while
// fill, write and dim clip to the grid themselves.
ScreenCanvas::ScreenCanvas(size_t columns, size_t rows, CellStyle base)
    : m_columns(columns)
    , m_rows(rows)
    , m_cells(columns * rows, ScreenCell { " ", base })
{
}

void ScreenCanvas::fill(size_t column, size_t row, size_t width, const CellStyle& style)
{
    if (row >= m_rows)
        return;
    for (size_t x = column; x < std::min(m_columns, column + width); ++x)
        at(x, row) = ScreenCell { " ", style };
}

size_t ScreenCanvas::write(size_t column, size_t row, std::string_view text, const CellStyle& style, size_t width)
{
    if (row >= m_rows)
        return 0;
    size_t end = std::min(m_columns, column + width);
    size_t x = column;
    // A reset in the text returns to `style`, not to no style, so kPlainEscape keeps the line's
    // own background.
    CellStyle current = style;
    size_t index = 0;
    while (index < text.size() && x < end) {
        // Only ESC [ ... m changes the style; other CSI sequences are skipped whole, an ESC before
        // anything but '[' is skipped with the byte after it, and an unterminated one ends the
        // text.
        if (text[index] == '\033') {
            size_t stop = index + 1;
            if (stop < text.size() && text[stop] == '[') {
                ++stop;
                while (stop < text.size() && (static_cast<unsigned char>(text[stop]) < 0x40 || text[stop] > 0x7E))
                    ++stop;
                if (stop < text.size() && text[stop] == 'm')
                    applySgr(text.substr(index + 2, stop - index - 2), current, style);
            }
            index = std::min(text.size(), stop + 1);
            continue;
        }
        uint32_t codePoint = 0;
        size_t length = utf8SequenceAt(text, index, codePoint);
        if (length == 0)
            length = 1;
        std::string character(text.substr(index, length));
        index += length;
        size_t columns = displayWidth(character);
        if (columns == 0) {
            // A combining mark joins the character before it.
            if (x > column)
                at(x - 1, row).text += character;
            continue;
        }
        // A wide character that would pass `end` stops the write rather than being split, so fewer
        // than `width` columns may be written.
        if (x + columns > end)
            break;
        at(x, row) = ScreenCell { character, current };
        for (size_t extra = 1; extra < columns; ++extra)
            at(x + extra, row) = ScreenCell { "", current };
        x += columns;
    }
    return x - column;
}

void ScreenCanvas::dim(size_t column, size_t row, size_t width, size_t height)
{
    // Colours move 55% of the way to black (a channel of 200 becomes 90); cells with no colour of
    // their own get only the dim attribute, which is all that shows without colours.
    constexpr ScreenColour kShade { 0, 0, 0 };
    for (size_t y = row; y < std::min(m_rows, row + height); ++y) {
        for (size_t x = column; x < std::min(m_columns, column + width); ++x) {
            auto& style = at(x, y).style;
            if (style.foreground)
                style.foreground = mixed(*style.foreground, kShade, 0.55);
            if (style.background)
                style.background = mixed(*style.background, kShade, 0.55);
            style.dim = true;
        }
    }
}

std::string ScreenCanvas::encode(Terminal::Colours colours) const
{
    std::string out;
    for (size_t y = 0; y < m_rows; ++y) {
        // `shown` starts empty for each row, so a row's first cell always emits its sequence, and
        // each styled row ends in a reset so nothing spills into the next.
        std::string line;
        std::string shown;
        bool styled = false;
        for (size_t x = 0; x < m_columns; ++x) {
            auto& cell = at(x, y);
            if (cell.text.empty())
                continue;
            // A full block's width is ambiguous in East Asian terminals; a blank in reverse video is
            // the same block in one column everywhere.
            bool block = cell.text == "\u2588";
            std::string sgr = sgrOf(cell.style, block, colours);
            if (sgr != shown) {
                line += sgr;
                shown = sgr;
                // A row whose sequences are all the bare reset counts as unstyled and is written
                // without any.
                styled = styled || sgr != "\033[0m";
            }
            line += block ? " " : cell.text;
        }
        if (!styled) {
            // Nothing but plain text: no sequences at all.
            std::string plain;
            for (size_t x = 0; x < m_columns; ++x)
                plain += at(x, y).text;
            out += plain + "\n";
            continue;
        }
        out += line + "\033[0m\n";
    }
    return out;
}

}
