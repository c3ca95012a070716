#include "Snapshot.h"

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

namespace {

    // One line of the screen: its text (in a terminal with the colours of its parts), the colour
    // behind the whole line, and which scrolling view it shows part of, so that scrolling and
    // tapping follow what was drawn.
    struct Line {
        std::string text;
        std::optional<UIColor> background;
        // A terminal's line in reverse video (the selected row).
        bool reverse { false };
        const UIView* scroller { nullptr };
        // The row's number on screen (from 1) on a table row's first line; 0 on its other lines and
        // on every line of a text.
        long number { 0 };

        Line() = default;
        Line(std::string text)
            : text(std::move(text))
        {
        }
        Line(const char* text)
            : text(text)
        {
        }
    };
    using Lines = std::vector<Line>;
    using Texts = std::vector<std::string>;

    // How the snapshot being made is drawn: plain text for scripts and tests, or for a terminal with
    // colours, glyphs and labels a person reads.
    const SnapshotStyle* s_style = nullptr;

    bool forTerminal() { return s_style && s_style->terminal; }

    // The ellipsis's width is ambiguous in East Asian terminals; a terminal gets three dots.
    std::string ellipsis() { return forTerminal() ? "..." : "…"; }

    constexpr const char* kDefaultForeground = "\033[39m";

    // What the last drawing showed of each scrolling view.
    struct Shown {
        std::weak_ptr<const UIView> view;
        CGPoint offset;
        std::vector<NSIndexPath> rows;
        size_t textLines { 0 };
    };
    std::vector<Shown>& shownViews()
    {
        static std::vector<Shown> s_shown;
        return s_shown;
    }
    // The rows each table numbered while the snapshot is made, by their numbers (from 1).
    std::map<const UIView*, std::vector<NSIndexPath>>* s_numbered = nullptr;
    // The lines of the open drawer (the side menu), laid over the page in a terminal.
    Lines* s_drawer = nullptr;
    size_t s_drawerWidth = 0;

    // The texts views hold may come from outside the program (a served title, a file or accessory
    // name, a record of the history file): each is made terminal-safe where the snapshot reads it,
    // before it is measured and before the snapshot's own colours go around it.
    std::string safe(const std::string& text) { return terminalSafeText(text); }
    // For texts whose line breaks the snapshot itself turns into lines.
    std::string safeLines(const std::string& text) { return terminalSafeText(text, TerminalLineBreaks::Kept); }

    // `text` in `colour` in a terminal; as it is in plain text.
    std::string coloured(const std::string& text, const std::optional<UIColor>& colour)
    {
        if (!forTerminal() || !colour || colour->alpha() < 0.05 || text.empty())
            return text;
        return foregroundEscape(*colour) + text + kDefaultForeground;
    }

    std::string labelText(const UILabel& label, const std::string& text) { return coloured(text, label.textColor()); }

    // A kit's text as a person reads it: a spinner turns in a terminal.
    std::string terminalText(std::string text)
    {
        text = safe(text);
        if (!forTerminal())
            return text;
        if (size_t at = text.find("(spinner)"); at != std::string::npos)
            text.replace(at, 9, "⟳");
        return text;
    }

    // A kit's text in the colour of its drawing (a bar in its hue).
    std::string kitText(const UIView& view, const std::string& text)
    {
        return coloured(terminalText(text), view.snapshotTint());
    }

}

const std::vector<std::pair<std::string_view, std::string_view>>& Snapshot::pictureWords()
{
    static const std::vector<std::pair<std::string_view, std::string_view>> s_words {
        { "menuButton", "☰" },
        { "CloseAdIcon", "✕" },
        { "3gBrowsing", "⇅" },
        { "4gBrowsing", "⇅" },
        { "3dots", "⋯" },
        { "ArrowLeft", "‹" },
        { "ArrowRight", "›" },
        { "PhotoIcon", "[photo]" },
        { "IconRounded", "[app icon]" },
    };
    return s_words;
}

namespace {

    std::string pictureText(const std::string& imageName)
    {
        std::string stem = std::filesystem::path(imageName).stem().string();
        for (auto& [prefix, word] : Snapshot::pictureWords()) {
            if (stem.starts_with(prefix))
                return std::string(word);
        }
        return "[picture]";
    }

    std::string imageText(const UIImage& image)
    {
        return !image.glyph().empty() ? safe(image.glyph()) : pictureText(image.name());
    }

    // Left text, then right text flush with the right edge (or after one blank when it does not fit).
    std::string spread(const std::string& left, const std::string& right, size_t lineWidth)
    {
        if (right.empty())
            return left;
        size_t used = displayWidth(left) + displayWidth(right);
        if (left.empty() && used < lineWidth)
            return std::string(lineWidth - used, ' ') + right;
        if (used + 1 == lineWidth)
            return left + (left.empty() ? "" : " ") + right;
        if (used + 1 > lineWidth) {
            // The right text is what the line tells (a value, a charge): a left text too long for both
            // gives way, cut with an ellipsis as a label truncates, rather than pushing it off the line.
            size_t rightWidth = displayWidth(right);
            size_t mark = displayWidth(ellipsis());
            if (left.empty() || rightWidth + mark + 2 > lineWidth)
                return left + (left.empty() ? "" : " ") + right;
            return clipToWidth(left, lineWidth - rightWidth - 1 - mark) + ellipsis() + " " + right;
        }
        return left + std::string(lineWidth - used, ' ') + right;
    }

    std::string centre(const std::string& left, const std::string& middle, const std::string& right, size_t lineWidth)
    {
        size_t middleWidth = displayWidth(middle);
        if (displayWidth(left) + middleWidth + displayWidth(right) + 2 >= lineWidth)
            return left + " " + middle + " " + right;
        size_t start = (lineWidth - middleWidth) / 2;
        std::string line = left;
        if (displayWidth(line) + 1 > start)
            start = displayWidth(line) + 1;
        line += std::string(start - displayWidth(line), ' ') + middle;
        return spread(line, right, lineWidth);
    }

    // Words of `text` on lines of at most `lineWidth` columns, as a text view wraps them.
    Texts wrapWords(const std::string& text, size_t lineWidth) { return wrapText(text, lineWidth); }

    // A label on lines of its own: one line unless it may take more, placed as it is aligned.
    void renderLabel(const UILabel& label, Lines& lines, size_t lineWidth)
    {
        if (label.text().empty())
            return;
        std::string text = safeLines(label.text());
        Texts texts;
        if (label.numberOfLines() == 1) {
            std::replace(text.begin(), text.end(), '\n', ' ');
            texts.push_back(text);
        } else {
            texts = wrapWords(text, lineWidth);
        }
        for (auto& text : texts) {
            size_t width = displayWidth(text);
            size_t room = width < lineWidth ? lineWidth - width : 0;
            std::string shown = labelText(label, text);
            if (label.textAlignment() == NSTextAlignment::Center)
                lines.push_back(std::string(room / 2, ' ') + shown);
            else if (label.textAlignment() == NSTextAlignment::Right)
                lines.push_back(std::string(room, ' ') + shown);
            else
                lines.push_back(shown);
        }
    }

    // The layers drawn into a view that show something of their own; a gradient is the view's
    // background instead.
    void renderSublayers(const UIView& view, Lines& lines)
    {
        auto* layer = view.existingLayer();
        if (!layer)
            return;
        for (auto& sublayer : layer->sublayers()) {
            if (!sublayer->isShown() || dynamic_cast<const CAGradientLayer*>(sublayer.get()))
                continue;
            if (auto text = sublayer->snapshotText(); !text.empty())
                lines.push_back(terminalText(text));
        }
    }

    // The colours of the gradient drawn behind a view, top to bottom; empty without one.
    std::vector<UIColor> gradientOf(const UIView& view)
    {
        std::vector<UIColor> colours;
        auto* layer = view.existingLayer();
        if (!layer)
            return colours;
        for (auto& sublayer : layer->sublayers()) {
            auto* gradient = dynamic_cast<const CAGradientLayer*>(sublayer.get());
            if (!gradient || !gradient->isShown())
                continue;
            for (auto& colour : gradient->colors())
                colours.push_back(UIColor::colorWithCGColor(colour));
            break;
        }
        return colours;
    }

    // The texts a view shows inside a line: labels, spinners, buttons and kit views, depth first.
    void collectInline(const UIView& view, std::vector<std::string>& texts)
    {
        if (!Snapshot::isShown(view))
            return;
        if (auto* label = dynamic_cast<const UILabel*>(&view)) {
            if (!label->text().empty())
                texts.push_back(labelText(*label, safe(label->text())));
            return;
        }
        if (auto* button = dynamic_cast<const UIButton*>(&view)) {
            if (!button->currentTitle().empty())
                texts.push_back("[" + safe(button->currentTitle()) + "]");
            else if (auto image = button->imageForState(UIControlStateNormal))
                texts.push_back(imageText(*image));
            return;
        }
        if (auto text = view.snapshotText(); !text.empty())
            texts.push_back(kitText(view, text));
        for (auto& subview : view.subviews())
            collectInline(*subview, texts);
    }

    std::string joined(const std::vector<std::string>& texts)
    {
        std::string line;
        for (auto& text : texts)
            line += (line.empty() ? "" : " ") + text;
        return line;
    }

    std::string inlineText(const UIView& view)
    {
        std::vector<std::string> texts;
        collectInline(view, texts);
        return joined(texts);
    }

    std::string systemItemName(UIBarButtonSystemItem item)
    {
        if (forTerminal()) {
            switch (item) {
            case UIBarButtonSystemItem::Action:
                return "⇪";
            case UIBarButtonSystemItem::Refresh:
                return "↻";
            default:
                break;
            }
        }
        switch (item) {
        case UIBarButtonSystemItem::Done:
            return "Done";
        case UIBarButtonSystemItem::Cancel:
            return "Cancel";
        case UIBarButtonSystemItem::Edit:
            return "Edit";
        case UIBarButtonSystemItem::Save:
            return "Save";
        case UIBarButtonSystemItem::Add:
            return "+";
        case UIBarButtonSystemItem::FlexibleSpace:
        case UIBarButtonSystemItem::FixedSpace:
            return " ";
        case UIBarButtonSystemItem::Action:
            return "share";
        case UIBarButtonSystemItem::Refresh:
            return "refresh";
        case UIBarButtonSystemItem::Trash:
            return "trash";
        }
        return "?";
    }

    std::string itemText(const UIBarButtonItem& item)
    {
        if (auto& custom = item.customView()) {
            // A view that shows nothing yet (a countdown not started) takes no room.
            std::string text = Snapshot::isShown(*custom) ? inlineText(*custom) : std::string();
            if (text.empty())
                return {};
            // In a terminal a view that names itself (the countdown) says what its number is.
            if (forTerminal() && !custom->accessibilityLabel().empty())
                return safe(custom->accessibilityLabel()) + " " + text;
            return "[" + text + "]";
        }
        if (item.systemItem()) {
            std::string name = systemItemName(*item.systemItem());
            return forTerminal() && displayWidth(name) <= 2 ? name : "[" + name + "]";
        }
        if (!item.title().empty())
            return "[" + safe(item.title()) + "]";
        if (item.image())
            return imageText(*item.image());
        return "[ ]";
    }

    std::string itemsText(const std::vector<std::shared_ptr<UIBarButtonItem>>& items)
    {
        std::vector<std::string> texts;
        for (auto& item : items)
            texts.push_back(itemText(*item));
        return joined(texts);
    }

    void renderNavigationBar(const UINavigationBar& bar, Lines& lines, size_t lineWidth)
    {
        auto item = bar.topItem();
        std::string title = item ? safe(item->title()) : std::string();
        if (item && item->titleView())
            title = inlineText(*item->titleView());
        Line line = centre(item ? itemsText(item->leftBarButtonItems()) : "", title,
            item ? itemsText(item->rightBarButtonItems()) : "", lineWidth);
        if (forTerminal()) {
            // The bar in its colours: the bar's tint behind, the title's colour in front.
            line.background = bar.barTintColor();
            if (auto title = bar.titleTextAttributes().foregroundColor)
                line.text = coloured(line.text, title);
            else
                line.text = coloured(line.text, bar.tintColor());
        }
        lines.push_back(line);
        // Views that kits lay along the bar (a progress line) follow it.
        for (auto& subview : bar.subviews()) {
            if (!Snapshot::isShown(*subview))
                continue;
            if (auto text = subview->snapshotText(); !text.empty())
                lines.push_back(kitText(*subview, text));
        }
        lines.push_back(forTerminal() ? std::string() : std::string(lineWidth, '-'));
    }

    void renderView(const UIView&, Lines&, size_t lineWidth);

    Texts splitLines(const std::string& text)
    {
        Texts split;
        for (size_t start = 0; start <= text.size();) {
            size_t end = std::min(text.find('\n', start), text.size());
            split.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return split;
    }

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

    // The lines of the bars along the bottom edge of the screen being drawn, which come last.
    Lines* s_bottomBars = nullptr;

    // A bar along the screen's bottom edge (a toolbar): whatever else floats over the page (the
    // advertising strip) lies above it. Views the stand-in's layout left on their superview's whole
    // bounds are never such a bar.
    bool liesAlongScreenBottom(const UIView& view)
    {
        auto* window = view.window();
        if (!window || &view == window)
            return false;
        double top = 0;
        for (const UIView* v = &view; v && v != window; v = v->superview())
            top += v->frame().origin.y;
        double height = view.frame().height();
        double screen = window->bounds().height();
        return height > 0 && height <= screen / 4 && std::fabs(top + height - screen) < 0.5;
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
        // A block of text (a text view, a web page) shows as its lines, in place of its subviews.
        if (auto block = view.snapshotLines(lineWidth); !block.empty()) {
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
        if (s_bottomBars && &lines != s_bottomBars && liesAlongScreenBottom(view))
            return renderViewInPlace(view, *s_bottomBars, lineWidth);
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
        size_t count = lines.size() - start;
        for (size_t i = start; i < lines.size(); ++i) {
            if (lines[i].background)
                continue;
            if (gradient.empty()) {
                lines[i].background = background;
                continue;
            }
            double at = count > 1 ? double(i - start) / double(count - 1) * double(gradient.size() - 1) : 0;
            size_t from = std::min(gradient.size() - 1, size_t(at));
            size_t to = std::min(gradient.size() - 1, from + 1);
            double amount = at - double(from);
            auto& a = gradient[from];
            auto& b = gradient[to];
            lines[i].background = UIColor(a.red() + (b.red() - a.red()) * amount,
                a.green() + (b.green() - a.green()) * amount, a.blue() + (b.blue() - a.blue()) * amount, 1);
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
        std::string battery = level < 0 ? "--%" : std::to_string(int(std::lround(level * 100))) + "%";
        return spread(time, battery, lineWidth);
    }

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

std::string Snapshot::render(const UIWindow& window, const SnapshotStyle& style)
{
    size_t lineWidth = style.width;
    bool terminal = style.terminal;
    std::map<const UIView*, std::vector<NSIndexPath>> numbered;
    Lines drawer;
    // What this snapshot is drawing, for the functions above, put back when it is done (a kit may
    // take a snapshot of its own while it is drawn).
    struct Drawing {
        const SnapshotStyle* style = s_style;
        std::map<const UIView*, std::vector<NSIndexPath>>* numbered = s_numbered;
        Lines* drawer = s_drawer;
        ~Drawing()
        {
            s_style = style;
            s_numbered = numbered;
            s_drawer = drawer;
        }
    } outer;
    s_style = &style;
    s_numbered = &numbered;
    s_drawer = &drawer;
    Lines lines;
    Lines bottomBars;
    std::vector<Lines> boxes;
    std::vector<bool> sheets;
    if (!UIApplication::sharedApplication().isStatusBarHidden())
        lines.push_back(statusBarLine(lineWidth));
    if (!window.isHidden()) {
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
                Lines sheetBars;
                Lines* outer = s_bottomBars;
                s_bottomBars = &sheetBars;
                renderView(*controller->view(), box, inner);
                s_bottomBars = outer;
                box.insert(box.end(), sheetBars.begin(), sheetBars.end());
                boxes.push_back(box);
                sheets.push_back(true);
            } else if (controller && controller->isViewLoaded()) {
                Lines* outer = s_bottomBars;
                s_bottomBars = &bottomBars;
                renderView(*controller->view(), lines, lineWidth);
                s_bottomBars = outer;
            }
        }
    }

    // The bars along the screen's bottom edge stay there; the page's lines beyond the screen's height
    // make way for a note of how many there are.
    if (style.height > 0) {
        size_t room = style.height > bottomBars.size() ? style.height - bottomBars.size() : 1;
        fitToHeight(lines, room, numbered);
        if (terminal)
            lines.resize(std::max(lines.size(), room), Line());
    }
    lines.insert(lines.end(), bottomBars.begin(), bottomBars.end());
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

void Snapshot::setRowsNumbered(bool numbered) { s_rowsNumbered = numbered; }

bool Snapshot::isShown(const UIView& view) { return !view.isHidden() && view.alpha() > 0.001; }

}
