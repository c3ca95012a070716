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
#include <Base/ProcessState.h>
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

    bool showsSelection(const UITableViewCell& cell)
    {
        return cell.isSelected() && cell.selectionStyle() != UITableViewCellSelectionStyle::None;
    }

    // What a row begins with: a selected row is marked, unless its cell shows no selection (a row
    // that cannot be chosen); in a terminal the row's number for "tap N" comes first, and the
    // selected row stands in reverse video.
    bool s_rowsNumbered = true;
    ProcessStateReset s_numberRowsAgain([] { s_rowsNumbered = true; });

    std::string rowPrefix(const UITableViewCell& cell, long number)
    {
        if (forTerminal() && !s_rowsNumbered)
            return "  ";
        if (forTerminal()) {
            std::string digits = number > 0 ? std::to_string(number) : std::string();
            return std::string(digits.size() < 2 ? 2 - digits.size() : 0, ' ') + digits + " ";
        }
        return showsSelection(cell) ? "> " : "  ";
    }

    // A cell of more than a title and a value, or with texts of several lines: each label on lines of
    // its own, except that a right-aligned label's lines go beside the lines of the label before it.
    bool renderStackedCell(const UITableViewCell& cell, long number, Lines& lines, size_t lineWidth)
    {
        std::vector<const UILabel*> labels;
        bool severalLines = false;
        std::string prefix = rowPrefix(cell, number);
        std::string blankPrefix(displayWidth(prefix), ' ');
        // A label that may take several lines wraps its text at the cell's width, as the screen does.
        auto linesOf = [&](const UILabel& label) {
            std::string text = safeLines(label.text());
            return label.numberOfLines() == 1 ? splitLines(text) : wrapWords(text, lineWidth > 2 ? lineWidth - 2 : 1);
        };
        for (auto& subview : cell.contentView()->subviews()) {
            auto* label = dynamic_cast<const UILabel*>(subview.get());
            if (!label || !Snapshot::isShown(*label) || label->text().empty())
                continue;
            labels.push_back(label);
            severalLines = severalLines || label->text().find('\n') != std::string::npos
                || (label->numberOfLines() != 1 && displayWidth(label->text()) + prefix.size() > lineWidth);
        }
        if (labels.size() <= 2 && !severalLines)
            return false;
        bool first = true;
        for (size_t i = 0; i < labels.size(); ++i) {
            const UILabel* leftLabel = labels[i];
            const UILabel* rightLabel = nullptr;
            Texts left = linesOf(*leftLabel);
            Texts right;
            if (labels[i]->textAlignment() != NSTextAlignment::Right && i + 1 < labels.size()
                && labels[i + 1]->textAlignment() == NSTextAlignment::Right) {
                rightLabel = labels[++i];
                right = splitLines(safeLines(rightLabel->text()));
            }
            for (size_t line = 0; line < std::max(left.size(), right.size()); ++line) {
                std::string leftText = line < left.size() ? labelText(*leftLabel, left[line]) : std::string();
                std::string rightText
                    = line < right.size() && rightLabel ? labelText(*rightLabel, right[line]) : std::string();
                lines.push_back(
                    spread((first ? prefix : (forTerminal() ? blankPrefix : prefix)) + leftText, rightText, lineWidth));
                first = false;
            }
        }
        return true;
    }

    // A colour that shows (not clear, nor so faint that what lies behind is what one sees).
    std::optional<UIColor> solid(const std::optional<UIColor>& colour)
    {
        if (!colour || colour->alpha() < 0.5)
            return std::nullopt;
        return colour->colorWithAlphaComponent(1);
    }

    void renderCell(const UITableViewCell& cell, long number, Lines& lines, size_t lineWidth)
    {
        size_t start = lines.size();
        if (!renderStackedCell(cell, number, lines, lineWidth)) {
            std::string left;
            std::vector<std::string> right;
            Lines below;
            std::string prefix = rowPrefix(cell, number);
            auto add = [&](const std::string& text) {
                if (text.empty())
                    return;
                if (left.empty())
                    left = text;
                else
                    right.push_back(text);
            };
            auto addLabel = [&](const UILabel* label) {
                if (label && !label->isHidden() && !label->text().empty())
                    add(labelText(*label, safe(label->text())));
            };
            addLabel(cell.textLabel().get());
            addLabel(cell.detailTextLabel().get());
            for (auto& subview : cell.contentView()->subviews()) {
                if (subview == cell.textLabel() || subview == cell.detailTextLabel() || !Snapshot::isShown(*subview))
                    continue;
                if (dynamic_cast<const UILabel*>(subview.get())
                    || dynamic_cast<const UIActivityIndicatorView*>(subview.get()))
                    add(inlineText(*subview));
                else if (auto text = inlineText(*subview); !text.empty())
                    below.push_back("    " + text);
            }
            // The cell's image before its title: the icon's character, or the picture's word.
            if (auto& imageView = cell.imageView(); imageView && Snapshot::isShown(*imageView) && imageView->image()) {
                std::string icon = coloured(imageText(*imageView->image()), imageView->tintColor());
                left = left.empty() ? icon : icon + " " + left;
            }
            if (cell.accessoryView() && Snapshot::isShown(*cell.accessoryView()))
                right.push_back(inlineText(*cell.accessoryView()));
            if (cell.accessoryType() == UITableViewCellAccessoryType::Checkmark)
                right.push_back(forTerminal() ? "✓" : "(v)");
            else if (cell.accessoryType() == UITableViewCellAccessoryType::DisclosureIndicator)
                right.push_back(forTerminal() ? "›" : ">");
            lines.push_back(spread(prefix + left, joined(right), lineWidth));
            lines.insert(lines.end(), below.begin(), below.end());
        }
        auto background = solid(cell.backgroundColor());
        if (auto content = solid(cell.contentView()->backgroundColor()))
            background = content;
        for (size_t i = start; i < lines.size(); ++i) {
            if (!lines[i].background)
                lines[i].background = background;
            lines[i].reverse = forTerminal() && showsSelection(cell);
        }
    }

    void renderTable(const UITableView& table, Lines& lines, size_t lineWidth)
    {
        if (auto control = table.findRefreshControl(); control && control->isRefreshing())
            lines.push_back("  (refreshing)");
        if (auto header = table.tableHeaderView(); header && Snapshot::isShown(*header))
            renderView(*header, lines, lineWidth);
        auto visible = table.indexPathsForVisibleRows();
        // Rows the table holds beyond the screen are counted, so the snapshot does not pass them off as
        // all there is.
        long rowsAbove = 0;
        long rowsBelow = 0;
        if (!visible.empty()) {
            auto [first, last] = std::minmax_element(visible.begin(), visible.end(),
                [](auto& a, auto& b) { return std::pair(a.section, a.row) < std::pair(b.section, b.row); });
            for (long section = 0; section < table.numberOfSections(); ++section) {
                for (long row = 0; row < table.numberOfRowsInSection(section); ++row) {
                    if (std::pair(section, row) < std::pair(first->section, first->row))
                        ++rowsAbove;
                    else if (std::pair(section, row) > std::pair(last->section, last->row))
                        ++rowsBelow;
                }
            }
        }
        auto moreRows = [](long count, const char* where) {
            return ellipsis() + " " + std::to_string(count) + (count == 1 ? " more row " : " more rows ") + where;
        };
        if (rowsAbove > 0)
            lines.push_back(moreRows(rowsAbove, "above"));
        std::vector<NSIndexPath> numbered;
        for (long section = 0; section < table.numberOfSections(); ++section) {
            if (auto header = table.headerViewForSection(section); header && Snapshot::isShown(*header)) {
                std::string text = inlineText(*header);
                if (!text.empty()) {
                    // The title keeps its label's colour; the header's tint is often the colour
                    // behind it, so the marks keep the ink.
                    Line line = "== " + text + " ==";
                    line.background = solid(header->backgroundColor());
                    lines.push_back(line);
                }
            }
            std::vector<NSIndexPath> rows;
            for (auto& indexPath : visible) {
                if (indexPath.section == section)
                    rows.push_back(indexPath);
            }
            std::sort(rows.begin(), rows.end());
            for (auto& indexPath : rows) {
                auto cell = table.cellForRowAtIndexPath(indexPath);
                if (!cell || !Snapshot::isShown(*cell))
                    continue;
                numbered.push_back(indexPath);
                size_t start = lines.size();
                renderCell(*cell, long(numbered.size()), lines, lineWidth);
                for (size_t i = start; i < lines.size(); ++i)
                    lines[i].scroller = &table;
                if (start < lines.size())
                    lines[start].number = long(numbered.size());
            }
            // A footer explains the section above it, in sentences that wrap.
            if (auto footer = table.footerViewForSection(section); footer && Snapshot::isShown(*footer)) {
                for (auto& line : wrapWords(inlineText(*footer), lineWidth)) {
                    if (!line.empty())
                        lines.push_back(line);
                }
            }
        }
        if (s_numbered)
            (*s_numbered)[&table] = numbered;
        if (rowsBelow > 0) {
            Line line = moreRows(rowsBelow, "below");
            line.scroller = &table;
            lines.push_back(line);
        }
        if (auto footer = table.tableFooterView(); footer && Snapshot::isShown(*footer))
            renderView(*footer, lines, lineWidth);
    }

    // The views at the bottom edge of the screen being drawn, which come last, top to bottom.
    std::vector<BottomLines>* s_bottomBars = nullptr;
    // The views laid over the top of the page (a banner notification), below the status bar.
    Lines* s_overTop = nullptr;

    // The gradient behind lines [start, end) that had no colour of their own, top to bottom.
    void paintGradient(Lines& lines, size_t start, size_t end, const std::vector<UIColor>& gradient)
    {
        size_t count = end - start;
        for (size_t i = start; i < end; ++i) {
            if (lines[i].background && !lines[i].gradient)
                continue;
            double at = count > 1 ? double(i - start) / double(count - 1) * double(gradient.size() - 1) : 0;
            size_t from = std::min(gradient.size() - 1, size_t(at));
            size_t to = std::min(gradient.size() - 1, from + 1);
            double amount = at - double(from);
            auto& a = gradient[from];
            auto& b = gradient[to];
            lines[i].background = UIColor(a.red() + (b.red() - a.red()) * amount,
                a.green() + (b.green() - a.green()) * amount, a.blue() + (b.blue() - a.blue()) * amount, 1);
            lines[i].gradient = true;
        }
    }

    std::vector<GradientSpan>* s_gradients = nullptr;
    // The page's lines, as opposed to a box's or the drawer's.
    Lines* s_pageLines = nullptr;

    std::vector<TextBlock>* s_textBlocks = nullptr;
    // The rows each scrolled block of text gives up to fit the screen (setSnapshotRowsCut).
    std::map<const UIView*, size_t>* s_rowsCut = nullptr;

    // The view's frame in the window's coordinates.
    CGRect windowFrame(const UIView& view, const UIWindow& window)
    {
        CGRect frame = view.frame();
        for (const UIView* v = view.superview(); v && v != &window; v = v->superview()) {
            frame.origin.x += v->frame().origin.x;
            frame.origin.y += v->frame().origin.y;
        }
        return frame;
    }

    // A view drawn on the screen's last rows rather than in the page's flow: a bar along the screen's
    // bottom edge (a toolbar), or a small view that the layout placed over the lower quarter of the
    // screen from the window's root container (the advertising strip, its close button), wherever
    // it stands. Views the layout left on their superview's whole bounds are never such a view.
    bool liesAtScreenBottom(const UIView& view)
    {
        auto* window = view.window();
        if (!window || &view == window)
            return false;
        CGRect frame = windowFrame(view, *window);
        double screen = window->bounds().height();
        if (frame.height() > screen / 4)
            return false;
        if (frame.height() > 0 && std::fabs(frame.origin.y + frame.height() - screen) < 0.5)
            return true;
        auto root = window->rootViewController();
        return root && root->isViewLoaded() && view.superview() == root->view().get() && !view.viewController()
            && frame.origin.y >= screen * 3 / 4;
    }

    // A view over the top of the page: a low view across the screen's top edge that lies over a screen
    // of its own (the window's root container or a presented screen) rather than in a page.
    bool liesOverScreenTop(const UIView& view)
    {
        auto* window = view.window();
        auto* superview = view.superview();
        if (!window || !superview || view.viewController() || !superview->viewController()
            || superview->viewController()->parentViewController())
            return false;
        CGRect frame = windowFrame(view, *window);
        return frame.height() > 0 && frame.height() <= window->bounds().height() / 4 && frame.origin.y < 0.5
            && frame.width() >= window->bounds().width() - 0.5;
    }

    // Lines placed at the column where the view's left edge stands, as far as they fit.
    void indentTo(Lines& lines, double left, double screenWidth, size_t lineWidth)
    {
        if (screenWidth <= 0 || left <= 0)
            return;
        size_t column = size_t(std::lround(left / screenWidth * double(lineWidth)));
        for (auto& line : lines) {
            size_t width = displayWidth(line.text);
            size_t indent = std::min(column, width < lineWidth ? lineWidth - width : 0);
            line.text = std::string(indent, ' ') + line.text;
        }
    }

    void renderViewInPlace(const UIView& view, Lines& lines, size_t lineWidth)
    {
        if (auto* bar = dynamic_cast<const UINavigationBar*>(&view))
            return renderNavigationBar(*bar, lines, lineWidth);
        if (auto* table = dynamic_cast<const UITableView*>(&view))
            return renderTable(*table, lines, lineWidth);
        if (auto* cell = dynamic_cast<const UITableViewCell*>(&view))
            return renderCell(*cell, 0, lines, lineWidth);
        if (auto* label = dynamic_cast<const UILabel*>(&view))
            return renderLabel(*label, lines, lineWidth);
        if (dynamic_cast<const UIButton*>(&view) || dynamic_cast<const UIActivityIndicatorView*>(&view)) {
            if (auto text = inlineText(view); !text.empty())
                lines.push_back(text);
            return;
        }
        // A picture on its own (an app icon) shows as the picture.
        if (auto* imageView = dynamic_cast<const UIImageView*>(&view); imageView && imageView->image()) {
            lines.push_back(imageText(*imageView->image()));
            return;
        }
        // A block of text (a text view, a web page) shows as its lines, in place of its subviews; a
        // scrolled one shows fewer rows where the screen has fewer left for it.
        auto cut = s_rowsCut ? s_rowsCut->find(&view) : decltype(s_rowsCut->end()) {};
        setSnapshotRowsCut(s_rowsCut && cut != s_rowsCut->end() ? cut->second : 0);
        auto block = view.snapshotLines(lineWidth);
        setSnapshotRowsCut(0);
        if (!block.empty()) {
            // The view that scrolls the text: the view itself, or the scroll view inside it (a web page).
            const UIView* scroller = &view;
            if (!dynamic_cast<const UIScrollView*>(&view)) {
                for (auto& subview : view.subviews()) {
                    if (dynamic_cast<const UIScrollView*>(subview.get())) {
                        scroller = subview.get();
                        break;
                    }
                }
            }
            std::optional<UIColor> colour;
            if (auto* textView = dynamic_cast<const UITextView*>(&view))
                colour = textView->textColor();
            if (s_textBlocks && &lines == s_pageLines && dynamic_cast<const UIScrollView*>(scroller))
                s_textBlocks->push_back({ &view, lines.size(), block.size() });
            for (auto& text : block) {
                Line line = coloured(safe(text), colour);
                line.scroller = scroller;
                lines.push_back(line);
            }
            return;
        }
        renderSublayers(view, lines);
        // A kit's picture in a terminal (a ring), else its text; either may take several lines.
        auto picture = forTerminal() ? view.snapshotPicture(lineWidth) : Texts();
        if (!picture.empty()) {
            for (auto& line : picture)
                lines.push_back(coloured(line, view.snapshotTint()));
        } else if (auto text = view.snapshotText(); !text.empty()) {
            for (auto& line : splitLines(text))
                lines.push_back(kitText(view, line));
        }
        // Subviews read from the top of the screen down, whatever order they were added in; those at
        // the same height keep their order.
        std::vector<const UIView*> subviews;
        for (auto& subview : view.subviews())
            subviews.push_back(subview.get());
        std::stable_sort(subviews.begin(), subviews.end(),
            [](const UIView* a, const UIView* b) { return a->frame().origin.y < b->frame().origin.y; });
        for (auto* subview : subviews)
            renderView(*subview, lines, lineWidth);
    }

    void renderView(const UIView& view, Lines& lines, size_t lineWidth)
    {
        if (!Snapshot::isShown(view))
            return;
        if (s_overTop && &lines != s_overTop && liesOverScreenTop(view)) {
            auto* outer = s_overTop;
            s_overTop = nullptr;
            renderView(view, *outer, lineWidth);
            s_overTop = outer;
            return;
        }
        if (s_bottomBars && liesAtScreenBottom(view)) {
            CGRect frame = windowFrame(view, *view.window());
            BottomLines bottom { frame.origin.y, frame.origin.x, {} };
            auto* outer = s_bottomBars;
            s_bottomBars = nullptr;
            renderViewInPlace(view, bottom.lines, lineWidth);
            s_bottomBars = outer;
            indentTo(bottom.lines, bottom.left, view.window()->bounds().width(), lineWidth);
            s_bottomBars->push_back(std::move(bottom));
            return;
        }
        // An open drawer lies over the page in a terminal, at its own width; plain text reads it first.
        if (view.isSnapshotDrawer() && forTerminal() && s_drawer && &lines != s_drawer) {
            auto* window = view.window();
            double share
                = window && window->bounds().width() > 0 ? view.frame().width() / window->bounds().width() : 0.8;
            s_drawerWidth = std::clamp(
                size_t(std::lround(double(lineWidth) * share)), std::min<size_t>(lineWidth, 16), lineWidth);
            // Its own text names it for plain text; over the page the drawer shows for itself.
            for (auto& subview : view.subviews())
                renderView(*subview, *s_drawer, s_drawerWidth);
            return;
        }
        size_t start = lines.size();
        renderViewInPlace(view, lines, lineWidth);
        // The view's own colour (or gradient) behind the lines its subviews left without one.
        auto gradient = forTerminal() ? gradientOf(view) : std::vector<UIColor>();
        auto background = solid(view.backgroundColor());
        if (gradient.empty() && !background)
            return;
        if (!gradient.empty()) {
            paintGradient(lines, start, lines.size(), gradient);
            // A page whose gradient reaches the screen's bottom is painted down to the rows the page
            // ends on once they are known.
            auto* window = view.window();
            if (s_gradients && &lines == s_pageLines && window
                && windowFrame(view, *window).maxY() >= window->bounds().height() - 0.5)
                s_gradients->push_back({ start, lines.size(), gradient });
            return;
        }
        for (size_t i = start; i < lines.size(); ++i) {
            if (!lines[i].background)
                lines[i].background = background;
        }
    }

    // An alert in a box of its own; a long title or message wraps inside the box. Plain text draws
    // the box with its lines; a terminal's box is laid over the page (ScreenCanvas) and the lines
    // here are its inside.
    void renderAlert(const UIAlertController& alert, Lines& lines, size_t lineWidth)
    {
        bool terminal = forTerminal();
        size_t inner = terminal ? lineWidth : (lineWidth > 8 ? lineWidth - 6 : 2);
        std::string rule(inner + 2, '-');
        if (!terminal)
            lines.push_back("  +" + rule + "+");
        auto boxed = [&](const std::string& text, const std::string& style) {
            for (auto& line : wrapWords(safeLines(text), inner)) {
                if (terminal) {
                    size_t room = inner > displayWidth(line) ? inner - displayWidth(line) : 0;
                    lines.push_back(std::string(room / 2, ' ') + style + line + (style.empty() ? "" : kPlainEscape));
                } else {
                    lines.push_back("  | " + padToWidth(line, inner) + " |");
                }
            }
        };
        if (alert.alertTitle() && !alert.alertTitle()->empty())
            boxed(*alert.alertTitle(), terminal ? kBoldEscape : "");
        if (alert.message() && !alert.message()->empty())
            boxed(*alert.message(), "");
        // A blank line between the words and the actions, where there are words.
        if (terminal && !lines.empty())
            lines.push_back("");
        size_t index = 1;
        for (auto& action : alert.actions()) {
            std::string text = "[" + std::to_string(index++) + "] " + action->title();
            std::string style;
            if (terminal) {
                // Colours (and bold) say what the words "(destructive)" and "(cancel)" say in plain
                // text; without colours the words stay.
                if (action->style() == UIAlertActionStyle::Destructive) {
                    style = foregroundEscape(UIColor(1, 59 / 255.0, 48 / 255.0, 1));
                    if (s_style->colours == Terminal::Colours::None)
                        text += " (destructive)";
                } else if (action->style() == UIAlertActionStyle::Cancel) {
                    style = kBoldEscape;
                }
            } else {
                text += action->style() == UIAlertActionStyle::Destructive ? " (destructive)"
                    : action->style() == UIAlertActionStyle::Cancel        ? " (cancel)"
                                                                           : "";
            }
            boxed(text, style);
        }
        if (!terminal)
            lines.push_back("  +" + rule + "+");
    }

    std::string statusBarLine(size_t lineWidth)
    {
        NSDateFormatter formatter;
        formatter.setDateFormat("H:mm");
        std::string time = formatter.stringFromDate(platform::now());
        UIDevice device;
        device.setBatteryMonitoringEnabled(true);
        float level = device.batteryLevel();
        int percent = int(std::lround(level * 100));
        std::string battery = level < 0 ? "--%" : std::to_string(percent) + "% " + Snapshot::batterySymbol(percent);
        return spread(time, battery, lineWidth);
    }

}

void Snapshot::setRowsNumbered(bool numbered) { snapshot_lines::s_rowsNumbered = numbered; }

}
