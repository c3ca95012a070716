/*
 * Holds the emulator's screen as rows of cells parsed from one JSON object, and builds text views
 * over them: a single row joined, every row trimmed, or the place where a text starts within a
 * row.
 */
#include "TerminalScreen.h"

#include <nlohmann/json.hpp>

namespace testing_support {

std::string TerminalScreen::line(int row) const
{
    std::string text;
    // A row outside the cells gives an empty string.
    if (row < 0 || row >= int(m_cells.size()))
        return text;
    for (const auto& cell : m_cells[size_t(row)])
        text += cell.text;
    return text;
}

std::string TerminalScreen::text() const
{
    std::string text;
    // Counts to m_rows, so rows missing from the cells come out as empty lines.
    for (int row = 0; row < m_rows; ++row) {
        std::string shown = line(row);
        // For an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, clearing
        // the row.
        shown.erase(shown.find_last_not_of(' ') + 1);
        text += shown + "\n";
    }
    return text;
}

std::optional<std::pair<int, int>> TerminalScreen::find(const std::string& text) const
{
    for (int row = 0; row < int(m_cells.size()); ++row) {
        const auto& cells = m_cells[size_t(row)];
        // Joined text with the column each byte came from, so a hit maps back to its cell.
        std::string joined;
        std::vector<int> columnOfByte;
        for (int column = 0; column < int(cells.size()); ++column) {
            joined += cells[size_t(column)].text;
            // Each byte is tagged with its cell's column: cells "a", "é" (two bytes) and "b" give
            // 0, 1, 1, 2, so a hit at byte 3 is column 2; empty halves of wide characters add no
            // bytes.
            columnOfByte.resize(joined.size(), column);
        }
        if (size_t found = joined.find(text); found != std::string::npos)
            return std::make_pair(columnOfByte[found], row);
    }
    return std::nullopt;
}

TerminalScreen TerminalScreen::fromJSON(const std::string& json)
{
    TerminalScreen screen;
    // Exceptions are off, so bad JSON comes back discarded instead of throwing.
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return screen;
    screen.m_columns = parsed.value("columns", 0);
    screen.m_rows = parsed.value("rows", 0);
    screen.m_alternate = parsed.value("alternate", false);
    if (auto cursor = parsed.find("cursor"); cursor != parsed.end() && cursor->is_array() && cursor->size() == 2)
        screen.m_cursor = { (*cursor)[0].get<int>(), (*cursor)[1].get<int>() };
    for (const auto& row : parsed.value("cells", nlohmann::json::array())) {
        std::vector<TerminalCell> cells;
        for (const auto& cell : row)
            cells.push_back({ cell.value("c", ""), cell.value("fg", "default"), cell.value("bg", "default"),
                cell.value("b", false), cell.value("r", false) });
        screen.m_cells.push_back(std::move(cells));
    }
    return screen;
}

}
