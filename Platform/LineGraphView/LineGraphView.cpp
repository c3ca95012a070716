/*
 * Draws a line graph as text and lets host commands touch it. reloadGraph copies the points, X
 * labels and display settings from the data source and delegate into members, and every later call
 * works from those copies. plot draws the points on a braille canvas of eight rows, adds Y labels,
 * reference dots, a touch line, a mark, an optional pop-up row and an X-label row, and
 * snapshotLines splits that text into lines. The "touch" and "release" commands are registered
 * once, find the visible graph on the key window and call touchAtFraction and releaseTouch, which
 * report to the delegate.
 */
#include "LineGraphView.h"

#include <CommandLoop/HostCommands.h>
#include <Screen/ScreenCommands.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIWindow.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// Eight text rows give the canvas 32 dot rows.
constexpr size_t kPlotRows = 8;
// The plot keeps this width even when the labels leave less room, so a line can run wider than
// requested.
constexpr size_t kMinimumPlotColumns = 8;
constexpr char kMark[] = "◉";
constexpr char kTouchLine[] = "╎";
constexpr char kReferenceDot[] = "⋅";

// Counts the bytes that are not UTF-8 continuation bytes, which is one per code point, so every
// character counts as one column.
size_t displayWidth(const std::string& text)
{
    size_t width = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++width;
    }
    return width;
}

// The words of `text` on lines of at most `columns`; a word longer than a line keeps a line of its own.
std::vector<std::string> wrappedAtBlanks(const std::string& text, size_t columns)
{
    // Runs of blanks give empty words, which are skipped. Example: "aa bb cc" at 5 columns gives
    // "aa bb" and "cc", since adding "cc" would need 5 + 1 + 2 = 8 columns.
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (word.empty())
            continue;
        if (!line.empty() && displayWidth(line) + 1 + displayWidth(word) > columns) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // Empty or all-blank text still yields one empty line.
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

// Whether `format` is a printf format of exactly one floating conversion (and literal percent signs).
bool takesOneDouble(const std::string& format)
{
    // Flags, a width and a precision are accepted, but no length modifier or "*". So "%.1f %%"
    // passes, while "%lf", "%d", "%f%f" and a lone trailing "%" fail.
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (++i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::strchr("-+ #0", format[i]))
            ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
            ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
                ++i;
        }
        if (i >= format.size() || !std::strchr("fFeEgGaA", format[i]))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

// A grid of braille cells, two dots wide and four high each; a cell may be replaced by a character.
class BrailleCanvas {
public:
    // Each cell has a dot bitmask and an override string, both stored row by row at row * columns
    // + column.
    BrailleCanvas(size_t columns, size_t rows)
        : m_columns(columns)
        , m_rows(rows)
        , m_bits(columns * rows, 0)
        , m_overrides(columns * rows)
    {
    }

    // Dot coordinates run from 0 to dotWidth - 1 across and from 0 (top) to dotHeight - 1 down.
    long dotWidth() const { return long(m_columns) * 2; }
    long dotHeight() const { return long(m_rows) * 4; }

    void setDot(long x, long y)
    {
        // Dots off the canvas are ignored, so lines may run past the edges.
        if (x < 0 || y < 0 || x >= dotWidth() || y >= dotHeight())
            return;
        // The bit for the dot's position inside its cell, indexed by row in the cell (y % 4) and
        // then column (x % 2).
        static constexpr uint8_t kBits[4][2] = { { 0x01, 0x08 }, { 0x02, 0x10 }, { 0x04, 0x20 }, { 0x40, 0x80 } };
        m_bits[size_t(y / 4) * m_columns + size_t(x / 2)] |= kBits[y % 4][x % 2];
    }

    // Bresenham's line with an integer error term, setting both endpoints. Example: (0,0) to (2,1)
    // sets (0,0), (1,1) and (2,1).
    void line(long x0, long y0, long x1, long y1)
    {
        long dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        long sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        long error = dx + dy;
        while (true) {
            setDot(x0, y0);
            if (x0 == x1 && y0 == y1)
                return;
            long twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x0 += sx;
            }
            if (twice <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }

    bool isEmpty(size_t column, size_t row) const
    {
        // Empty means no dots and no override; only such cells receive reference dots or the touch
        // line.
        return m_bits[row * m_columns + column] == 0 && m_overrides[row * m_columns + column].empty();
    }
    void put(size_t column, size_t row, std::string text)
    {
        // An override replaces the whole cell in row(), and off-canvas cells are ignored.
        if (column < m_columns && row < m_rows)
            m_overrides[row * m_columns + column] = std::move(text);
    }

    std::string row(size_t row) const
    {
        std::string text;
        for (size_t column = 0; column < m_columns; ++column) {
            auto& override = m_overrides[row * m_columns + column];
            // An override is taken to be one column wide.
            if (!override.empty()) {
                text += override;
                continue;
            }
            uint8_t bits = m_bits[row * m_columns + column];
            if (!bits) {
                text += ' ';
                continue;
            }
            // U+2800 + bits in UTF-8.
            unsigned codePoint = 0x2800 + bits;
            // Code points 0x2800 to 0x28FF always take three UTF-8 bytes.
            text += char(0xE0 | (codePoint >> 12));
            text += char(0x80 | ((codePoint >> 6) & 0x3F));
            text += char(0x80 | (codePoint & 0x3F));
        }
        return text;
    }

private:
    size_t m_columns;
    size_t m_rows;
    std::vector<uint8_t> m_bits;
    std::vector<std::string> m_overrides;
};

std::shared_ptr<LineGraphView> shownGraph()
{
    auto window = UIApplication::sharedApplication().keyWindow();
    if (!window)
        return nullptr;
    // Layout is brought up to date first, so the search sees current frames.
    window->layoutIfNeeded();
    std::shared_ptr<UIView> root = window;
    // When a controller is presented over the root, only its view is searched, and nothing is
    // found if that view is not loaded.
    if (auto top = window->topmostViewController(); top && top != window->rootViewController())
        root = top->isViewLoaded() ? top->view() : nullptr;
    return platform::firstVisibleView<LineGraphView>(root);
}

bool alertIsOpen(const char* command)
{
    auto window = UIApplication::sharedApplication().keyWindow();
    if (!window || !std::dynamic_pointer_cast<UIAlertController>(window->topmostViewController()))
        return false;
    // With an alert on top, a touch command fails with a hint instead of acting on the graph
    // behind it.
    platform::HostCommands::shared().fail(std::string(command) + ": an alert is open; answer it with \"alert N\"");
    return true;
}

void installGraphCommands()
{
    static std::once_flag s_once;
    // call_once registers the commands one time, however many graphs are constructed.
    std::call_once(s_once, [] {
        auto& commands = platform::HostCommands::shared();
        commands.add("touch",
            "touch X: put a finger on the graph on screen at X percent of its width (0 left, 100 right); "
            "again to drag it",
            [](const std::vector<std::string>& arguments) {
                auto& commands = platform::HostCommands::shared();
                char* end = nullptr;
                double percent = std::strtod(arguments[0].c_str(), &end);
                // The whole argument must parse as a number; "50%" is refused, and !(percent >= 0)
                // also refuses NaN.
                if (end == arguments[0].c_str() || *end != '\0' || !(percent >= 0) || percent > 100)
                    return commands.fail(
                        "touch: X runs from 0 (left edge) to 100 (right edge), not \"" + arguments[0] + "\"");
                if (alertIsOpen("touch"))
                    return;
                auto graph = shownGraph();
                if (!graph)
                    return commands.fail("touch: no graph on screen");
                if (!graph->touchAtFraction(percent / 100))
                    commands.fail("touch: the graph has no points to touch");
            },
            { 1, 1 });
        commands.add("release", "release: lift the finger from the graph",
            [](const std::vector<std::string>&) {
                auto graph = shownGraph();
                if (!graph || !graph->isTouching())
                    return platform::HostCommands::shared().fail("release: no finger on a graph");
                graph->releaseTouch();
            },
            { 0, 0 });
    });
}

}

LineGraphView::LineGraphView() { installGraphCommands(); }

void LineGraphView::reloadGraph()
{
    auto dataSource = this->dataSource();
    auto delegate = this->delegate();
    m_values.clear();
    m_xLabels.clear();
    m_xLabelIndices.clear();
    m_touchedIndex.reset();
    // A negative point count is treated as zero.
    long count = dataSource ? std::max(0L, dataSource->numberOfPointsInLineGraph(*this)) : 0;
    for (long index = 0; index < count; ++index) {
        m_values.push_back(dataSource->valueForPointAtIndex(*this, index));
        // One label per point, empty without a delegate, so label and value indices stay aligned.
        m_xLabels.push_back(delegate ? delegate->labelOnXAxisForIndex(*this, index) : std::string());
    }
    m_noDataText = dataSource ? dataSource->noDataLabelTextForLineGraph(*this) : std::string();
    m_yLabelCount = delegate ? std::max(0L, delegate->numberOfYAxisLabelsOnLineGraph(*this)) : 0;
    m_popUpPrefix = delegate ? delegate->popUpPrefixForLineGraph(*this) : std::string();
    if (count > 0) {
        auto positions
            = delegate ? delegate->incrementPositionsForXAxisOnLineGraph(*this) : std::vector<std::string> {};
        for (auto& position : positions) {
            char* end = nullptr;
            // Only the start of the string must parse, so "12abc" counts as 12; indices outside
            // the points are dropped and duplicates are kept.
            long index = std::strtol(position.c_str(), &end, 10);
            // Positions outside the points have no label to show.
            if (end != position.c_str() && index >= 0 && index < count)
                m_xLabelIndices.push_back(index);
        }
        // Only when the delegate gives no positions is every point labelled; positions that are
        // all invalid leave no labels.
        if (positions.empty()) {
            for (long index = 0; index < count; ++index)
                m_xLabelIndices.push_back(index);
        }
    }
    if (m_animationStyle != LineGraphAnimation::None)
        UIView::animateWithDuration(m_animationEntranceTime, nullptr);
    setNeedsLayout();
}

std::optional<long> LineGraphView::touchAtX(double x)
{
    if (!m_enableTouchReport || m_values.empty())
        return std::nullopt;
    double width = bounds().width();
    // A zero width maps every x to the first point.
    double fraction = width > 0 ? x / width : 0;
    return touchAtFraction(fraction);
}

std::optional<long> LineGraphView::touchAtFraction(double fraction)
{
    if (!m_enableTouchReport || m_values.empty())
        return std::nullopt;
    fraction = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    // Rounds to the nearest point, with halves rounded away from zero: with 5 points, 0.6 gives
    // lround(2.4) = 2 and 0.625 gives lround(2.5) = 3.
    long index = std::lround(fraction * double(m_values.size() - 1));
    m_touching = true;
    m_touchedIndex = index;
    // The delegate call can drop the last other reference to this view; holding one keeps it alive
    // until this returns.
    auto keepAlive = shared_from_this();
    if (auto delegate = this->delegate())
        delegate->didTouchGraphWithClosestIndex(*this, index);
    return index;
}

void LineGraphView::releaseTouch()
{
    if (!m_touching)
        return;
    m_touching = false;
    auto keepAlive = shared_from_this();
    if (auto delegate = this->delegate())
        delegate->didReleaseTouchFromGraphWithClosestIndex(*this, m_touchedIndex.value_or(0));
}

std::optional<long> LineGraphView::markedIndex() const
{
    if (m_values.empty())
        return std::nullopt;
    // The touched point if there is one, otherwise the last point.
    return m_touchedIndex ? *m_touchedIndex : long(m_values.size()) - 1;
}

std::string LineGraphView::formatValue(double value) const
{
    // Only a format proven to take one double reaches snprintf; any other format falls back to
    // "%g". Output longer than 63 characters is cut off.
    const std::string& format = takesOneDouble(m_formatStringForValues) ? m_formatStringForValues : "%g";
    char text[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, format.c_str(), value);
#pragma GCC diagnostic pop
    return text;
}

std::pair<double, double> LineGraphView::yRange() const
{
    // Non-finite values are skipped; when none are finite the range becomes -1 to 1.
    double low = 0, high = 0;
    bool first = true;
    for (double value : m_values) {
        if (!std::isfinite(value))
            continue;
        low = first ? value : std::min(low, value);
        high = first ? value : std::max(high, value);
        first = false;
    }
    // Without auto-scaling the range is widened down to 0 but not up: values 3 and 5 give 0 to 5.
    if (!m_autoScaleYAxis)
        low = std::min(0.0, low);
    // A flat range is widened by 1 on each side: a single value 4 gives 3 to 5.
    if (high - low < 1e-9) {
        low -= 1;
        high += 1;
    }
    return { low, high };
}

std::vector<std::string> LineGraphView::yAxisLabels() const
{
    std::vector<std::string> labels;
    if (!m_enableYAxisLabel || m_values.empty())
        return labels;
    auto [low, high] = yRange();
    std::string above;
    for (long k = 0; k < m_yLabelCount; ++k) {
        // Labels step from high down to low: 0 to 10 with three labels gives 10, 5 and 0; a single
        // label shows high.
        double value = m_yLabelCount == 1 ? high : high - double(k) * (high - low) / double(m_yLabelCount - 1);
        // Over a narrow range the format can give neighbouring labels one text: the axis names each
        // value once, on the highest of its lines.
        std::string label = formatValue(value);
        labels.push_back(label == above ? std::string() : label);
        above = label;
    }
    return labels;
}

std::string LineGraphView::popUpText() const
{
    if (!m_touching || !m_enablePopUpReport || !m_touchedIndex)
        return {};
    return m_popUpPrefix + formatValue(m_values[size_t(*m_touchedIndex)]);
}

std::string LineGraphView::plot(size_t columns) const
{
    if (m_values.empty()) {
        // Example: "No data" (7 columns) at 20 columns is indented by 6.
        std::string text = m_noDataText.empty() ? "(empty graph)" : m_noDataText;
        // The text wraps at blanks to the width, each line centred.
        std::string result;
        for (auto& line : wrappedAtBlanks(text, columns)) {
            size_t width = displayWidth(line);
            result
                += (result.empty() ? "" : "\n") + std::string(width < columns ? (columns - width) / 2 : 0, ' ') + line;
        }
        return result;
    }

    auto yLabels = yAxisLabels();
    size_t labelWidth = 0;
    for (auto& label : yLabels)
        labelWidth = std::max(labelWidth, displayWidth(label));
    // The label column, then a blank, then the axis character.
    size_t prefix = labelWidth + 2;
    // With 40 columns and labels 2 wide, the prefix is 4 and the plot gets 36 columns; with 10
    // columns it gets the minimum of 8.
    size_t plotColumns = columns > prefix + kMinimumPlotColumns ? columns - prefix : kMinimumPlotColumns;

    BrailleCanvas canvas(plotColumns, kPlotRows);
    // Plain variables, not a structured binding: the lambdas below capture them, which clang 14 does
    // not allow for bindings.
    const auto range = yRange();
    const double low = range.first;
    const double high = range.second;
    size_t count = m_values.size();
    // Points spread evenly over the dot width, and a single point sits in the middle. Example: 5
    // points over 72 dots put index 2 at lround(35.5) = 36.
    auto dotX = [&](size_t index) {
        return count == 1 ? (canvas.dotWidth() - 1) / 2
                          : std::lround(double(index) * double(canvas.dotWidth() - 1) / double(count - 1));
    };
    auto dotY = [&](double value) {
        if (!std::isfinite(value))
            value = low;
        // high maps to dot row 0 and low to the bottom dot row; a non-finite value is drawn at
        // low.
        return std::lround((high - std::clamp(value, low, high)) / (high - low) * double(canvas.dotHeight() - 1));
    };
    // Each point after the first is joined to the one before it; the first is a single dot in case
    // there is no other.
    for (size_t index = 0; index < count; ++index) {
        if (index == 0)
            canvas.setDot(dotX(0), dotY(m_values[0]));
        else
            canvas.line(dotX(index - 1), dotY(m_values[index - 1]), dotX(index), dotY(m_values[index]));
    }

    std::vector<size_t> labelRows;
    for (size_t k = 0; k < yLabels.size(); ++k)
        labelRows.push_back(
            yLabels.size() == 1 ? 0 : size_t(std::lround(double(k) * (kPlotRows - 1) / double(yLabels.size() - 1))));
    if (m_enableReferenceYAxisLines) {
        for (size_t row : labelRows) {
            // Reference dots go in every other column and only into empty cells, so they never
            // cover the line.
            for (size_t column = 1; column < plotColumns; column += 2) {
                if (canvas.isEmpty(column, row))
                    canvas.put(column, row, kReferenceDot);
            }
        }
    }
    if (m_enableReferenceXAxisLines) {
        for (long index : m_xLabelIndices) {
            // X reference lines run down the columns of the labelled points, in every other row.
            size_t column = size_t(dotX(size_t(index)) / 2);
            for (size_t row = 1; row < kPlotRows; row += 2) {
                if (canvas.isEmpty(column, row))
                    canvas.put(column, row, kReferenceDot);
            }
        }
    }
    auto marked = markedIndex();
    // The values are not empty here, so markedIndex always holds a value.
    size_t markedColumn = size_t(dotX(size_t(*marked)) / 2);
    if (m_touching) {
        for (size_t row = 0; row < kPlotRows; ++row) {
            if (canvas.isEmpty(markedColumn, row))
                canvas.put(markedColumn, row, kTouchLine);
        }
    }
    // The mark is placed last, replacing the cell's line or touch line; its row is the point's dot
    // row divided by 4.
    canvas.put(markedColumn, size_t(dotY(m_values[size_t(*marked)]) / 4), kMark);

    std::vector<std::string> lines;
    if (auto popUp = popUpText(); !popUp.empty()) {
        size_t width = displayWidth(popUp);
        size_t centre = prefix + markedColumn;
        // The pop-up is centred over the marked column and kept inside the width: prefix 4, column
        // 18 and width 6 start it at 19.
        size_t start = centre > width / 2 ? centre - width / 2 : 0;
        start = std::min(start, columns > width ? columns - width : 0);
        lines.push_back(std::string(start, ' ') + popUp);
    } else if (m_enableTouchReport && m_enablePopUpReport) {
        // The pop-up's row stays while no finger is down, so a touch does not move the plot.
        lines.push_back({});
    }
    for (size_t row = 0; row < kPlotRows; ++row) {
        std::string label;
        auto it = std::find(labelRows.begin(), labelRows.end(), row);
        if (it != labelRows.end())
            label = yLabels[size_t(it - labelRows.begin())];
        bool labelled = it != labelRows.end();
        // Labelled rows get a tick and other rows a plain bar; with no frame and no labels the
        // axis is a blank.
        std::string axis = m_enableReferenceAxisFrame || !yLabels.empty() ? (labelled ? "⊣" : "⎸") : " ";
        lines.push_back(std::string(labelWidth - displayWidth(label), ' ') + label + " " + axis + canvas.row(row));
    }
    std::string bottom = std::string(labelWidth + 1, ' ') + (m_enableReferenceAxisFrame ? "⎿" : " ");
    for (size_t column = 0; column < plotColumns; ++column)
        bottom += m_enableReferenceAxisFrame ? "‒" : " ";
    lines.push_back(bottom);

    // The X labels at their points, each centred under its point where it fits beside the one before.
    std::string xLine;
    size_t used = 0;
    std::set<long> placed;
    for (long index : m_xLabelIndices) {
        const std::string& label = m_xLabels[size_t(index)];
        // Empty labels and repeated indices are skipped.
        if (label.empty() || !placed.insert(index).second)
            continue;
        size_t width = displayWidth(label);
        size_t centre = prefix + size_t(dotX(size_t(index)) / 2);
        size_t start = centre > width / 2 ? centre - width / 2 : 0;
        start = std::min(start, columns > width ? columns - width : 0);
        // A label must start at least one column after the previous one ends: if the previous one
        // ends at 20, a label starting at 20 is dropped and one starting at 21 is placed.
        if (used > 0 && start < used + 1)
            continue;
        if (start < used)
            continue;
        xLine += std::string(start - used, ' ') + label;
        used = start + width;
    }
    if (!xLine.empty())
        lines.push_back(xLine);

    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto& line = lines[i];
        // Trailing blanks are trimmed from every line, including those from empty canvas cells.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += (i == 0 ? "" : "\n") + line;
    }
    return text;
}

std::vector<std::string> LineGraphView::snapshotLines(size_t lineWidth) const
{
    std::vector<std::string> lines;
    std::string text = plot(lineWidth);
    // Since the loop runs while start equals the size, a trailing newline gives a last empty line,
    // and empty text gives one empty line.
    for (size_t start = 0; start <= text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
