#include "Snapshot.h"

#include "SnapshotLines.h"

#include "ScreenCanvas.h"
#include <UIKit/UIActivityIndicatorView.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIButton.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIImageView.h>
#include <UIKit/UINavigationBar.h>
#include <UIKit/UIRefreshControl.h>
#include <UIKit/UIScreen.h>
#include <UIKit/UITableView.h>
#include <UIKit/UITextView.h>
#include <UIKit/UIViewController.h>
#include <UIKit/UIWindow.h>

#include <Base/Clock.h>
#include <CommandLoop/TextWidth.h>
#include <Foundation/NSDateFormatter.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

namespace platform {

namespace snapshot_lines {

    // The rows to show of `lines` in `height` (0: all): those beyond make way for a note of what is
    // left below, in rows of the table the last shown line belongs to, or else in lines.
    void fitToHeight(Lines& lines, size_t height, const std::map<const UIView*, std::vector<NSIndexPath>>& numbered)
    {
        if (height == 0 || lines.size() <= height)
            return;
        size_t kept = height - 1;
        const UIView* scroller = kept > 0 ? lines[kept - 1].scroller : nullptr;
        long lastNumber = 0;
        for (size_t i = 0; i < kept; ++i) {
            if (lines[i].scroller == scroller && lines[i].number > 0)
                lastNumber = lines[i].number;
        }
        std::string note;
        auto table = dynamic_cast<const UITableView*>(scroller);
        auto rows = numbered.find(scroller);
        if (table && rows != numbered.end() && lastNumber > 0) {
            NSIndexPath last = rows->second[size_t(lastNumber - 1)];
            long below = 0;
            for (long section = 0; section < table->numberOfSections(); ++section) {
                for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
                    if (std::pair(section, row) > std::pair(last.section, last.row))
                        ++below;
                }
            }
            note = ellipsis() + " " + std::to_string(below) + (below == 1 ? " more row below" : " more rows below");
        } else if (scroller && dynamic_cast<const UIScrollView*>(scroller)) {
            // A text's lines beyond the screen are more than the snapshot holds: it says where they are.
            note = ellipsis() + " more below (scroll down)";
        } else {
            size_t hidden = lines.size() - kept;
            note = ellipsis() + " " + std::to_string(hidden) + " more lines";
        }
        // The table's own count of the rows below was the last line that fits: it says it already.
        if (kept > 0 && lines[kept - 1].text == note) {
            lines.resize(kept);
            return;
        }
        Line line = note;
        line.scroller = scroller;
        line.background = kept > 0 ? lines[kept - 1].background : std::nullopt;
        lines.resize(kept);
        lines.push_back(line);
    }

    // Remembers which rows and lines of each scrolling view `lines` show.
    void noteShown(const Lines& lines, const std::map<const UIView*, std::vector<NSIndexPath>>& numbered)
    {
        auto& shown = shownViews();
        shown.clear();
        std::map<const UIView*, Shown> byView;
        for (auto& line : lines) {
            if (!line.scroller)
                continue;
            auto& entry = byView[line.scroller];
            if (line.number > 0) {
                auto rows = numbered.find(line.scroller);
                if (rows != numbered.end() && size_t(line.number) <= rows->second.size())
                    entry.rows.push_back(rows->second[size_t(line.number - 1)]);
            } else if (!line.text.starts_with("… ") && !line.text.starts_with("... ")) {
                ++entry.textLines;
            }
        }
        for (auto& [view, entry] : byView) {
            entry.view = view->weak_from_this();
            if (auto* scroll = dynamic_cast<const UIScrollView*>(view))
                entry.offset = scroll->contentOffset();
            shown.push_back(entry);
        }
    }

    // A terminal's colours for what lies behind the texts: the phone's page is white, its frame dark.
    constexpr UIColor kPaper { 1, 1, 1, 1 };
    constexpr UIColor kInk { 0, 0, 0, 1 };
    constexpr UIColor kBezel { 0.11, 0.11, 0.12, 1 };
    constexpr UIColor kBoxBorder { 0.56, 0.56, 0.58, 1 };
    constexpr UIColor kBoxFill { 0.97, 0.97, 0.97, 1 };

    CellStyle styleOf(const std::optional<UIColor>& background, bool reverse)
    {
        CellStyle style;
        style.foreground = ScreenColour::of(kInk);
        style.background = ScreenColour::of(background ? *background : kPaper);
        style.reverse = reverse;
        return style;
    }

    // The lines in a box laid over the canvas at (column, row): a border of full blocks (reverse
    // video, so it shows without colours too) around the box's fill.
    void paintBox(ScreenCanvas& canvas, const Lines& lines, size_t column, size_t row, size_t innerWidth)
    {
        CellStyle border;
        border.foreground = ScreenColour::of(kBoxBorder);
        CellStyle fill = styleOf(kBoxFill, false);
        size_t width = innerWidth + 4;
        std::string rule;
        for (size_t i = 0; i < width; ++i)
            rule += "\u2588";
        canvas.write(column, row, rule, border, width);
        for (size_t i = 0; i < lines.size(); ++i) {
            size_t y = row + 1 + i;
            canvas.write(column, y, "\u2588", border, 1);
            canvas.fill(column + 1, y, width - 2, fill);
            canvas.write(column + 2, y, lines[i].text, fill, innerWidth);
            canvas.write(column + width - 1, y, "\u2588", border, 1);
        }
        canvas.write(column, row + 1 + lines.size(), rule, border, width);
    }

    // A line too long for the screen ends in dots, as a label does.
    std::string clipped(const std::string& text, size_t width)
    {
        return displayWidth(text) > width && width > 3 ? clipToWidth(text, width - 3) + "..." : text;
    }

    // The screen for a terminal: the frame (a dark bezel), the page on its colours, the drawer and the
    // alerts over it.
    std::string drawForTerminal(const Lines& page, const Lines& drawer, const std::vector<Lines>& boxes,
        const std::vector<bool>& sheets, const SnapshotStyle& style)
    {
        size_t width = style.width;
        size_t height = std::max(page.size(), style.height);
        ScreenCanvas canvas(width + 4, height + 2);
        CellStyle bezel;
        bezel.foreground = ScreenColour::of(kBezel);
        std::string rule;
        for (size_t i = 0; i < width + 4; ++i)
            rule += "\u2588";
        canvas.write(0, 0, rule, bezel, width + 4);
        canvas.write(0, height + 1, rule, bezel, width + 4);
        for (size_t row = 1; row <= height; ++row) {
            canvas.write(0, row, "\u2588", bezel, 1);
            canvas.write(width + 3, row, "\u2588", bezel, 1);
        }
        // Lines down the frame from canvas row `top`, each on its background, `columns` wide. Rows
        // below the lines keep the colour of the last one that had its own (a table's, a gradient's end).
        auto drawLines = [&](const Lines& lines, size_t top, size_t columns) {
            std::optional<UIColor> last;
            for (size_t row = top; row <= height; ++row) {
                const Line* line = row - top < lines.size() ? &lines[row - top] : nullptr;
                auto background = line ? line->background : last;
                if (line && line->background)
                    last = line->background;
                CellStyle lineStyle = styleOf(background, line && line->reverse);
                canvas.fill(1, row, columns + 2, lineStyle);
                if (line)
                    canvas.write(2, row, clipped(line->text, columns), lineStyle, columns);
            }
        };
        drawLines(page, 1, width);
        if (!drawer.empty() || !boxes.empty())
            canvas.dim(1, 2, width + 2, height - 1);
        // The drawer opens below the status bar.
        if (!drawer.empty())
            drawLines(drawer, 2, std::min(width, s_drawerWidth));
        for (size_t i = 0; i < boxes.size(); ++i) {
            size_t inner = width > 12 ? width - 8 : std::max<size_t>(width, 4) - 4;
            size_t boxHeight = boxes[i].size() + 2;
            size_t row = sheets[i] ? (height + 1 > boxHeight ? height + 1 - boxHeight : 1)
                                   : (height + 2 > boxHeight ? (height + 2 - boxHeight) / 2 : 1);
            paintBox(canvas, boxes[i], (width + 4 - inner - 4) / 2, std::max<size_t>(row, 1), inner);
        }
        return canvas.encode(style.colours);
    }

}

using namespace snapshot_lines;

std::string Snapshot::render(const UIWindow& window, const SnapshotStyle& style)
{
    size_t lineWidth = style.width;
    bool terminal = style.terminal;
    // What this snapshot is drawing, for the functions above, put back when it is done (a kit may
    // take a snapshot of its own while it is drawn).
    struct Drawing {
        const SnapshotStyle* style = s_style;
        std::map<const UIView*, std::vector<NSIndexPath>>* numbered = s_numbered;
        Lines* drawer = s_drawer;
        std::vector<BottomLines>* bottomBars = s_bottomBars;
        std::vector<GradientSpan>* gradients = s_gradients;
        Lines* pageLines = s_pageLines;
        Lines* overTop = s_overTop;
        std::vector<TextBlock>* textBlocks = s_textBlocks;
        std::map<const UIView*, size_t>* rowsCut = s_rowsCut;
        ~Drawing()
        {
            s_style = style;
            s_numbered = numbered;
            s_drawer = drawer;
            s_bottomBars = bottomBars;
            s_gradients = gradients;
            s_pageLines = pageLines;
            s_overTop = overTop;
            s_textBlocks = textBlocks;
            s_rowsCut = rowsCut;
        }
    } outer;
    std::map<const UIView*, std::vector<NSIndexPath>> numbered;
    Lines drawer;
    Lines lines;
    std::vector<BottomLines> bottomViews;
    std::vector<GradientSpan> gradients;
    Lines overTop;
    std::vector<TextBlock> textBlocks;
    std::map<const UIView*, size_t> rowsCut;
    std::vector<Lines> boxes;
    std::vector<bool> sheets;
    s_style = &style;
    s_numbered = &numbered;
    s_drawer = &drawer;
    s_gradients = &gradients;
    s_pageLines = &lines;
    s_overTop = &overTop;
    s_textBlocks = &textBlocks;
    s_rowsCut = &rowsCut;
    auto drawViews = [&] {
        if (!UIApplication::sharedApplication().isStatusBarHidden())
            lines.push_back(statusBarLine(lineWidth));
        if (window.isHidden())
            return;
        // A presented screen (a full-screen advertisement, the consent dialog, a mail sheet) covers
        // what lies beneath; an alert is a box over the page.
        std::vector<std::shared_ptr<UIViewController>> shown { window.rootViewController() };
        for (auto controller = window.rootViewController(); controller && controller->presentedViewController();) {
            controller = controller->presentedViewController();
            bool overPage = dynamic_cast<const UIAlertController*>(controller.get())
                || (terminal && controller->isSnapshotSheet());
            if (!overPage)
                shown.clear();
            shown.push_back(controller);
        }
        for (auto& controller : shown) {
            if (auto* alert = dynamic_cast<const UIAlertController*>(controller.get())) {
                if (terminal) {
                    Lines box;
                    size_t inner = lineWidth > 12 ? lineWidth - 8 : std::max<size_t>(lineWidth, 4) - 4;
                    renderAlert(*alert, box, inner);
                    boxes.push_back(box);
                    sheets.push_back(alert->preferredStyle() == UIAlertControllerStyle::ActionSheet);
                } else {
                    renderAlert(*alert, lines, lineWidth);
                }
            } else if (terminal && controller && controller->isSnapshotSheet() && controller->isViewLoaded()) {
                // A sheet in a box over the page's bottom, its own lines inside.
                Lines box;
                size_t inner = lineWidth > 12 ? lineWidth - 8 : std::max<size_t>(lineWidth, 4) - 4;
                std::vector<BottomLines> sheetBars;
                s_bottomBars = &sheetBars;
                renderView(*controller->view(), box, inner);
                s_bottomBars = nullptr;
                for (auto& bar : sheetBars)
                    box.insert(box.end(), bar.lines.begin(), bar.lines.end());
                boxes.push_back(box);
                sheets.push_back(true);
            } else if (controller && controller->isViewLoaded()) {
                s_bottomBars = &bottomViews;
                renderView(*controller->view(), lines, lineWidth);
                s_bottomBars = nullptr;
            }
        }
    };

    // The views at the screen's bottom edge stay there, top to bottom; the page's lines beyond the
    // screen's height make way for a note of how many there are. A scrolled text that the screen cuts
    // short gives up rows of its own instead, so it can still be scrolled to its end.
    Lines bottomBars;
    size_t room = 0;
    for (int pass = 0;; ++pass) {
        for (auto* list : { &lines, &drawer, &overTop })
            list->clear();
        numbered.clear();
        bottomViews.clear();
        gradients.clear();
        textBlocks.clear();
        boxes.clear();
        sheets.clear();
        drawViews();
        std::stable_sort(bottomViews.begin(), bottomViews.end(), [](auto& a, auto& b) { return a.top < b.top; });
        bottomBars.clear();
        for (auto& view : bottomViews)
            bottomBars.insert(bottomBars.end(), view.lines.begin(), view.lines.end());
        room = style.height > bottomBars.size() ? style.height - bottomBars.size() : 1;
        if (style.height == 0 || lines.size() <= room || pass == 3)
            break;
        auto cutShort = std::find_if(textBlocks.begin(), textBlocks.end(),
            [&](const TextBlock& block) { return block.start < room && block.start + block.count > room; });
        if (cutShort == textBlocks.end())
            break;
        rowsCut[cutShort->view] += lines.size() - room;
    }
    if (style.height > 0) {
        size_t pageEnd = lines.size();
        fitToHeight(lines, room, numbered);
        if (terminal) {
            lines.resize(std::max(lines.size(), room), Line());
            // A gradient that ends the page runs down to the views at the bottom.
            for (auto& span : gradients) {
                if (span.end == pageEnd && span.start < room)
                    paintGradient(lines, span.start, room, span.colours);
            }
        }
    }
    lines.insert(lines.end(), bottomBars.begin(), bottomBars.end());
    // What lies over the top of the page covers its first lines below the status bar.
    size_t topRow = UIApplication::sharedApplication().isStatusBarHidden() ? 0 : 1;
    if (lines.size() < topRow + overTop.size())
        lines.resize(topRow + overTop.size());
    std::copy(overTop.begin(), overTop.end(), lines.begin() + long(topRow));
    if (style.height > 0 && lines.size() > style.height)
        lines.resize(style.height);
    noteShown(lines, numbered);

    if (terminal)
        return drawForTerminal(lines, drawer, boxes, sheets, style);
    std::string horizontal(lineWidth + 2, '=');
    std::string text = "+" + horizontal + "+\n";
    for (auto& line : lines) {
        // A line too long for the screen ends in an ellipsis, as a label does.
        std::string shown
            = displayWidth(line.text) > lineWidth ? clipToWidth(line.text, lineWidth - 1) + "…" : line.text;
        text += "| " + padToWidth(shown, lineWidth) + " |\n";
    }
    text += "+" + horizontal + "+\n";
    return text;
}

std::optional<std::vector<NSIndexPath>> Snapshot::rowsOnScreen(const UITableView& table)
{
    for (auto& shown : shownViews()) {
        if (shown.view.lock().get() == &table && shown.offset == table.contentOffset())
            return shown.rows;
    }
    return std::nullopt;
}

size_t Snapshot::textLinesOnScreen(const UIScrollView& view)
{
    for (auto& shown : shownViews()) {
        if (shown.view.lock().get() == &view && shown.offset == view.contentOffset())
            return shown.textLines;
    }
    return 0;
}

std::string Snapshot::renderKeyWindow()
{
    auto window = UIApplication::sharedApplication().keyWindow();
    if (!window)
        return "(no window)\n";
    window->layoutIfNeeded();
    return render(*window);
}

std::string Snapshot::renderKeyWindowForTerminal(int columns, int rows, Terminal::Colours colours)
{
    auto window = UIApplication::sharedApplication().keyWindow();
    if (!window)
        return "(no window)\n";
    // The frame keeps the device's proportions where the terminal leaves room (a cell is about twice
    // as high as it is wide), and is never narrower than the texts need nor wider than the terminal;
    // it is as high as the terminal gives, whatever the page shows, so it never jumps.
    constexpr int kNarrowest = 40;
    constexpr int kLowest = 8;
    if (columns - 4 < kNarrowest || rows - 2 < kLowest) {
        // The sizes named are the terminal's: drawn for this terminal, the rows it keeps below the
        // screen (the command line, replies) count too.
        auto terminal = Terminal::size();
        int below = terminal.columns == columns && terminal.rows > rows ? terminal.rows - rows : 0;
        std::string note = "The terminal is too small for the device's screen: it needs "
            + std::to_string(kNarrowest + 4) + " × " + std::to_string(kLowest + 2 + below) + " cells and has "
            + std::to_string(columns) + " × " + std::to_string(rows + below) + ".";
        std::string text;
        for (auto& line : wrapWords(note, size_t(std::max(columns, 1))))
            text += line + "\n";
        return text;
    }
    CGRect bounds = UIScreen::mainScreen()->bounds();
    double aspect = bounds.size.height > 0 ? bounds.size.width / bounds.size.height : 0.56;
    int height = rows - 2;
    int width = int(std::lround(height * 2 * aspect));
    width = std::clamp(width, std::min(int(Snapshot::width), columns - 4), columns - 4);
    window->layoutIfNeeded();
    SnapshotStyle style;
    style.width = size_t(width);
    style.height = size_t(height);
    style.terminal = true;
    style.colours = colours;
    return render(*window, style);
}

std::string Snapshot::batterySymbol(int percent)
{
    int filled = std::clamp((percent + 10) / 20, percent > 0 ? 1 : 0, 5);
    std::string symbol;
    for (int i = 0; i < 5; ++i)
        symbol += i < filled ? "\u25b0" : "\u25b1";
    return symbol;
}

bool Snapshot::isShown(const UIView& view) { return !view.isHidden() && view.alpha() > 0.001; }

}
