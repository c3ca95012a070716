#include "Snapshot.h"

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
#include <UIKit/UIViewController.h>
#include <UIKit/UIWindow.h>

#include <Base/Clock.h>
#include <CommandLoop/TextWidth.h>
#include <Foundation/NSDateFormatter.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <optional>
#include <vector>

namespace platform {

namespace {

    using Lines = std::vector<std::string>;

    // How the snapshot being made is drawn: plain text for scripts and tests, or for a terminal with
    // colours, glyphs and labels a person reads.
    const SnapshotStyle* s_style = nullptr;

    bool forTerminal() { return s_style && s_style->terminal; }

    constexpr const char* kPlain = "\033[0m";

    std::string colourEscape(const UIColor& colour, bool background)
    {
        auto channel = [](double value) { return std::to_string(int(std::lround(std::clamp(value, 0.0, 1.0) * 255))); };
        return std::string("\033[") + (background ? "48" : "38") + ";2;" + channel(colour.red()) + ";"
            + channel(colour.green()) + ";" + channel(colour.blue()) + "m";
    }

    std::optional<UIColor> colourOfHex(const std::string& hex)
    {
        if (hex.size() != 7 || hex[0] != '#' || hex.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            return std::nullopt;
        long value = std::strtol(hex.c_str() + 1, nullptr, 16);
        return UIColor(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, 1);
    }

    // The texts views hold may come from outside the program (a served title, a file or accessory
    // name, a record of the history file): each is made terminal-safe where the snapshot reads it,
    // before it is measured and before the snapshot's own colours go around it.
    std::string safe(const std::string& text) { return terminalSafeText(text); }
    // For texts whose line breaks the snapshot itself turns into lines.
    std::string safeLines(const std::string& text) { return terminalSafeText(text, TerminalLineBreaks::Kept); }

    std::string coloured(const std::string& text, const UIColor& colour)
    {
        return colourEscape(colour, false) + text + kPlain;
    }

    // A kit's text as a person reads it in a terminal: a colour named after the text, "(#rrggbb)",
    // colours the text; other colour codes become a swatch of the colour; a spinner turns.
    std::string terminalText(std::string text)
    {
        text = safe(text);
        if (!forTerminal())
            return text;
        if (size_t at = text.find("(#"); at != std::string::npos && text.size() >= at + 9 && text[at + 8] == ')') {
            if (auto colour = colourOfHex(text.substr(at + 1, 7))) {
                text.erase(at > 0 && text[at - 1] == ' ' ? at - 1 : at, at > 0 && text[at - 1] == ' ' ? 10 : 9);
                return coloured(text, *colour);
            }
        }
        for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
            if (auto colour = colourOfHex(text.substr(at, 7))) {
                text.replace(at, 7, coloured("■", *colour));
                at += 1;
            }
        }
        if (size_t at = text.find("(spinner)"); at != std::string::npos)
            text.replace(at, 9, "⟳");
        return text;
    }

    // An image named by its file, as text: its name in brackets, or in a terminal the glyph a person
    // knows it by.
    std::string imageText(const std::string& imageName)
    {
        std::string stem = safe(std::filesystem::path(imageName).stem().string());
        if (forTerminal()) {
            static const std::pair<std::string_view, std::string_view> kGlyphs[] = {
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
            for (auto& [prefix, glyph] : kGlyphs) {
                if (stem.starts_with(prefix))
                    return std::string(glyph);
            }
        }
        return "[" + stem + "]";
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
            if (left.empty() || rightWidth + 3 > lineWidth)
                return left + (left.empty() ? "" : " ") + right;
            return clipToWidth(left, lineWidth - rightWidth - 2) + "… " + right;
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

    bool isShown(const UIView& view) { return !view.isHidden() && view.alpha() > 0.001; }

    // Words of `text` on lines of at most `lineWidth` columns; line breaks of the text are kept and a
    // word longer than a line is cut.
    Lines wrapWords(const std::string& text, size_t lineWidth)
    {
        Lines lines;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            std::string line;
            size_t position = 0;
            while (position < paragraph.size()) {
                size_t wordEnd = paragraph.find(' ', position);
                std::string word
                    = paragraph.substr(position, wordEnd == std::string::npos ? std::string::npos : wordEnd - position);
                position = wordEnd == std::string::npos ? paragraph.size() : wordEnd + 1;
                if (word.empty())
                    continue;
                if (!line.empty() && displayWidth(line) + 1 + displayWidth(word) > lineWidth) {
                    lines.push_back(line);
                    line.clear();
                }
                while (displayWidth(word) > lineWidth) {
                    size_t cut = 0;
                    for (size_t columns = 0; cut < word.size() && columns < lineWidth; ++columns) {
                        ++cut;
                        while (cut < word.size() && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80)
                            ++cut;
                    }
                    lines.push_back(word.substr(0, cut));
                    word.erase(0, cut);
                }
                line += (line.empty() ? "" : " ") + word;
            }
            lines.push_back(line);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return lines;
    }

    // A label on lines of its own: one line unless it may take more, placed as it is aligned.
    void renderLabel(const UILabel& label, Lines& lines, size_t lineWidth)
    {
        if (label.text().empty())
            return;
        std::string labelText = safeLines(label.text());
        Lines texts;
        if (label.numberOfLines() == 1) {
            std::replace(labelText.begin(), labelText.end(), '\n', ' ');
            texts.push_back(labelText);
        } else {
            texts = wrapWords(labelText, lineWidth);
        }
        for (auto& text : texts) {
            size_t width = displayWidth(text);
            size_t room = width < lineWidth ? lineWidth - width : 0;
            if (label.textAlignment() == NSTextAlignment::Center)
                lines.push_back(std::string(room / 2, ' ') + text);
            else if (label.textAlignment() == NSTextAlignment::Right)
                lines.push_back(std::string(room, ' ') + text);
            else
                lines.push_back(text);
        }
    }

    // The layers drawn into a view (a gradient behind it) that show something.
    void renderSublayers(const UIView& view, Lines& lines)
    {
        auto* layer = view.existingLayer();
        if (!layer)
            return;
        for (auto& sublayer : layer->sublayers()) {
            if (!sublayer->isShown())
                continue;
            if (auto text = sublayer->snapshotText(); !text.empty())
                lines.push_back(terminalText(text));
        }
    }

    // The texts a view shows inside a line: labels, spinners, buttons and kit views, depth first.
    void collectInline(const UIView& view, std::vector<std::string>& texts)
    {
        if (!isShown(view))
            return;
        if (auto* label = dynamic_cast<const UILabel*>(&view)) {
            if (!label->text().empty())
                texts.push_back(safe(label->text()));
            return;
        }
        if (auto* button = dynamic_cast<const UIButton*>(&view)) {
            if (!button->currentTitle().empty())
                texts.push_back("[" + safe(button->currentTitle()) + "]");
            else if (auto image = button->imageForState(UIControlStateNormal))
                texts.push_back(!image->glyph().empty() ? image->glyph() : imageText(image->name()));
            return;
        }
        if (auto text = view.snapshotText(); !text.empty())
            texts.push_back(terminalText(text));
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
            case UIBarButtonSystemItem::Trash:
                return "🗑";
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
            std::string text = isShown(*custom) ? inlineText(*custom) : std::string();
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
            return !item.image()->glyph().empty() ? item.image()->glyph() : imageText(item.image()->name());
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
        std::string line = centre(item ? itemsText(item->leftBarButtonItems()) : "", title,
            item ? itemsText(item->rightBarButtonItems()) : "", lineWidth);
        if (forTerminal()) {
            // The bar in its colours: the bar's tint behind, the title's colour in front.
            std::string style;
            if (auto tint = bar.barTintColor())
                style += colourEscape(*tint, true);
            if (auto title = bar.titleTextAttributes().foregroundColor)
                style += colourEscape(*title, false);
            else if (auto tint = bar.tintColor())
                style += colourEscape(*tint, false);
            lines.push_back(style.empty() ? line : style + padToWidth(line, lineWidth) + kPlain);
        } else {
            lines.push_back(line);
        }
        std::string colours;
        if (auto tint = bar.barTintColor())
            colours += "bar " + tint->hexString();
        if (auto tint = bar.tintColor())
            colours += std::string(colours.empty() ? "" : ", ") + "buttons " + tint->hexString();
        if (auto title = bar.titleTextAttributes().foregroundColor)
            colours += std::string(colours.empty() ? "" : ", ") + "title " + title->hexString();
        if (!colours.empty() && !forTerminal())
            lines.push_back("  (" + colours + ")");
        // Views that kits lay along the bar (a progress line) follow it.
        for (auto& subview : bar.subviews()) {
            if (!isShown(*subview))
                continue;
            if (auto text = subview->snapshotText(); !text.empty())
                lines.push_back(terminalText(text));
        }
        lines.push_back(forTerminal() ? std::string() : std::string(lineWidth, '-'));
    }

    void renderView(const UIView&, Lines&, size_t lineWidth);

    Lines splitLines(const std::string& text)
    {
        Lines split;
        for (size_t start = 0; start <= text.size();) {
            size_t end = std::min(text.find('\n', start), text.size());
            split.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return split;
    }

    // A selected row is marked, unless its cell shows no selection (a row that cannot be chosen).
    std::string selectionMarker(const UITableViewCell& cell)
    {
        return cell.isSelected() && cell.selectionStyle() != UITableViewCellSelectionStyle::None ? "> " : "  ";
    }

    // A cell of more than a title and a value, or with texts of several lines: each label on lines of
    // its own, except that a right-aligned label's lines go beside the lines of the label before it.
    bool renderStackedCell(const UITableViewCell& cell, Lines& lines, size_t lineWidth)
    {
        std::vector<const UILabel*> labels;
        bool severalLines = false;
        std::string prefix = selectionMarker(cell);
        // A label that may take several lines wraps its text at the cell's width, as the screen does.
        auto linesOf = [&](const UILabel& label) {
            std::string text = safeLines(label.text());
            return label.numberOfLines() == 1 ? splitLines(text) : wrapWords(text, lineWidth > 2 ? lineWidth - 2 : 1);
        };
        for (auto& subview : cell.contentView()->subviews()) {
            auto* label = dynamic_cast<const UILabel*>(subview.get());
            if (!label || !isShown(*label) || label->text().empty())
                continue;
            labels.push_back(label);
            severalLines = severalLines || label->text().find('\n') != std::string::npos
                || (label->numberOfLines() != 1 && displayWidth(label->text()) + prefix.size() > lineWidth);
        }
        if (labels.size() <= 2 && !severalLines)
            return false;
        for (size_t i = 0; i < labels.size(); ++i) {
            Lines left = linesOf(*labels[i]);
            Lines right;
            if (labels[i]->textAlignment() != NSTextAlignment::Right && i + 1 < labels.size()
                && labels[i + 1]->textAlignment() == NSTextAlignment::Right)
                right = splitLines(safeLines(labels[++i]->text()));
            for (size_t line = 0; line < std::max(left.size(), right.size()); ++line) {
                lines.push_back(spread(prefix + (line < left.size() ? left[line] : std::string()),
                    line < right.size() ? right[line] : std::string(), lineWidth));
            }
        }
        return true;
    }

    void renderCell(const UITableViewCell& cell, Lines& lines, size_t lineWidth)
    {
        if (renderStackedCell(cell, lines, lineWidth))
            return;
        std::string left;
        std::vector<std::string> right;
        Lines below;
        std::string prefix = selectionMarker(cell);
        auto add = [&](const std::string& text) {
            if (text.empty())
                return;
            if (left.empty())
                left = safe(text);
            else
                right.push_back(safe(text));
        };
        add(cell.textLabel()->isHidden() ? std::string() : cell.textLabel()->text());
        if (cell.detailTextLabel() && !cell.detailTextLabel()->isHidden())
            add(cell.detailTextLabel()->text());
        for (auto& subview : cell.contentView()->subviews()) {
            if (subview == cell.textLabel() || subview == cell.detailTextLabel() || !isShown(*subview))
                continue;
            if (dynamic_cast<const UILabel*>(subview.get())
                || dynamic_cast<const UIActivityIndicatorView*>(subview.get()))
                add(inlineText(*subview));
            else if (auto text = inlineText(*subview); !text.empty())
                below.push_back("    " + text);
        }
        // The cell's image before its title: the icon's character, or the picture's name.
        if (auto& imageView = cell.imageView(); imageView && isShown(*imageView) && imageView->image()) {
            auto& image = *imageView->image();
            std::string icon = !image.glyph().empty() ? image.glyph() : imageText(image.name());
            left = left.empty() ? icon : icon + " " + left;
        }
        if (cell.accessoryView() && isShown(*cell.accessoryView()))
            right.push_back(inlineText(*cell.accessoryView()));
        if (cell.accessoryType() == UITableViewCellAccessoryType::Checkmark)
            right.push_back(forTerminal() ? "✓" : "(v)");
        else if (cell.accessoryType() == UITableViewCellAccessoryType::DisclosureIndicator)
            right.push_back(forTerminal() ? "›" : ">");
        lines.push_back(spread(prefix + left, joined(right), lineWidth));
        lines.insert(lines.end(), below.begin(), below.end());
    }

    void renderTable(const UITableView& table, Lines& lines, size_t lineWidth)
    {
        if (auto control = table.findRefreshControl(); control && control->isRefreshing())
            lines.push_back("  (refreshing)");
        if (auto header = table.tableHeaderView(); header && isShown(*header))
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
            return "… " + std::to_string(count) + (count == 1 ? " more row " : " more rows ") + where;
        };
        if (rowsAbove > 0)
            lines.push_back(moreRows(rowsAbove, "above"));
        for (long section = 0; section < table.numberOfSections(); ++section) {
            if (auto header = table.headerViewForSection(section); header && isShown(*header)) {
                std::string text = inlineText(*header);
                std::string colour;
                if (auto tint = header->tintColor())
                    colour = " (" + tint->hexString() + ")";
                if (!text.empty())
                    lines.push_back(terminalText("== " + text + " ==" + colour));
            }
            for (auto& indexPath : visible) {
                if (indexPath.section != section)
                    continue;
                if (auto cell = table.cellForRowAtIndexPath(indexPath); cell && isShown(*cell))
                    renderCell(*cell, lines, lineWidth);
            }
            // A footer explains the section above it, in sentences that wrap.
            if (auto footer = table.footerViewForSection(section); footer && isShown(*footer)) {
                for (auto& line : wrapWords(inlineText(*footer), lineWidth)) {
                    if (!line.empty())
                        lines.push_back(line);
                }
            }
        }
        if (rowsBelow > 0)
            lines.push_back(moreRows(rowsBelow, "below"));
        if (auto footer = table.tableFooterView(); footer && isShown(*footer))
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
            return renderCell(*cell, lines, lineWidth);
        if (auto* label = dynamic_cast<const UILabel*>(&view))
            return renderLabel(*label, lines, lineWidth);
        if (dynamic_cast<const UIButton*>(&view) || dynamic_cast<const UIActivityIndicatorView*>(&view)) {
            if (auto text = inlineText(view); !text.empty())
                lines.push_back(text);
            return;
        }
        // A picture on its own (an app icon) shows as the picture.
        if (auto* imageView = dynamic_cast<const UIImageView*>(&view); imageView && imageView->image()) {
            auto& image = *imageView->image();
            lines.push_back(!image.glyph().empty() ? image.glyph() : imageText(image.name()));
            return;
        }
        // A block of text (a text view, a web page) shows as its lines, in place of its subviews.
        if (auto block = view.snapshotLines(lineWidth); !block.empty()) {
            std::transform(block.begin(), block.end(), std::back_inserter(lines), safe);
            return;
        }
        renderSublayers(view, lines);
        // A kit's panel may take several lines (a plot, a sheet).
        if (auto text = view.snapshotText(); !text.empty()) {
            for (auto& line : splitLines(text))
                lines.push_back(terminalText(line));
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
        if (!isShown(view))
            return;
        if (s_bottomBars && &lines != s_bottomBars && liesAlongScreenBottom(view))
            return renderViewInPlace(view, *s_bottomBars, lineWidth);
        renderViewInPlace(view, lines, lineWidth);
    }

    // An alert in a box of its own over the page; a long title or message wraps inside the box.
    void renderAlert(const UIAlertController& alert, Lines& lines, size_t lineWidth)
    {
        size_t inner = lineWidth > 8 ? lineWidth - 6 : 2;
        bool terminal = forTerminal();
        std::string horizontal = terminal ? "─" : "-";
        std::string rule;
        for (size_t i = 0; i < inner + 2; ++i)
            rule += horizontal;
        lines.push_back("  " + std::string(terminal ? "┌" : "+") + rule + (terminal ? "┐" : "+"));
        auto boxed = [&](const std::string& text, const std::string& style) {
            for (auto& line : wrapWords(safeLines(text), inner)) {
                std::string shown = padToWidth(line, inner);
                if (!style.empty())
                    shown = style + shown + kPlain;
                lines.push_back(std::string(terminal ? "  │ " : "  | ") + shown + (terminal ? " │" : " |"));
            }
        };
        if (alert.alertTitle() && !alert.alertTitle()->empty())
            boxed(*alert.alertTitle(), terminal ? "\033[1m" : "");
        if (alert.message() && !alert.message()->empty())
            boxed(*alert.message(), "");
        size_t index = 1;
        for (auto& action : alert.actions()) {
            std::string text = "[" + std::to_string(index++) + "] " + action->title();
            std::string style;
            if (terminal) {
                // Colours say what the words "(destructive)" and "(cancel)" say in plain text.
                style = action->style() == UIAlertActionStyle::Destructive ? "\033[31m"
                    : action->style() == UIAlertActionStyle::Cancel        ? "\033[1m"
                                                                           : "";
            } else {
                text += action->style() == UIAlertActionStyle::Destructive ? " (destructive)"
                    : action->style() == UIAlertActionStyle::Cancel        ? " (cancel)"
                                                                           : "";
            }
            boxed(text, style);
        }
        lines.push_back("  " + std::string(terminal ? "└" : "+") + rule + (terminal ? "┘" : "+"));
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

}

std::string Snapshot::render(const UIWindow& window, const SnapshotStyle& style)
{
    size_t lineWidth = style.width;
    const SnapshotStyle* previous = s_style;
    s_style = &style;
    Lines lines;
    if (!UIApplication::sharedApplication().isStatusBarHidden())
        lines.push_back(statusBarLine(lineWidth));
    if (!window.isHidden()) {
        // A presented screen (a full-screen advertisement, the consent dialog, a mail sheet) covers
        // what lies beneath; an alert is a box over the page.
        std::vector<std::shared_ptr<UIViewController>> shown { window.rootViewController() };
        for (auto controller = window.rootViewController(); controller && controller->presentedViewController();) {
            controller = controller->presentedViewController();
            if (!dynamic_cast<const UIAlertController*>(controller.get()))
                shown.clear();
            shown.push_back(controller);
        }
        for (auto& controller : shown) {
            if (auto* alert = dynamic_cast<const UIAlertController*>(controller.get())) {
                renderAlert(*alert, lines, lineWidth);
            } else if (controller && controller->isViewLoaded()) {
                Lines bottomBars;
                Lines* outer = s_bottomBars;
                s_bottomBars = &bottomBars;
                renderView(*controller->view(), lines, lineWidth);
                s_bottomBars = outer;
                lines.insert(lines.end(), bottomBars.begin(), bottomBars.end());
            }
        }
    }
    s_style = previous;

    // Lines beyond the screen's height make way for a note of how many there are.
    if (style.height > 0 && lines.size() > style.height) {
        size_t hidden = lines.size() - style.height + 1;
        lines.resize(style.height - 1);
        lines.push_back("… " + std::to_string(hidden) + " more lines");
    }
    bool terminal = style.terminal;
    std::string horizontal;
    for (size_t i = 0; i < lineWidth + 2; ++i)
        horizontal += terminal ? "─" : "=";
    std::string text = (terminal ? "╭" : "+") + horizontal + (terminal ? "╮" : "+") + "\n";
    for (auto& line : lines) {
        // A line too long for the screen ends in an ellipsis, as a label does.
        std::string shown = displayWidth(line) > lineWidth ? clipToWidth(line, lineWidth - 1) + "…" : line;
        text += (terminal ? "│ " : "| ") + padToWidth(shown, lineWidth) + (terminal ? kPlain : "")
            + (terminal ? " │" : " |") + "\n";
    }
    text += (terminal ? "╰" : "+") + horizontal + (terminal ? "╯" : "+") + "\n";
    return text;
}

std::string Snapshot::renderKeyWindow()
{
    auto window = UIApplication::sharedApplication().keyWindow();
    if (!window)
        return "(no window)\n";
    window->layoutIfNeeded();
    return render(*window);
}

std::string Snapshot::renderKeyWindowForTerminal(int columns, int rows)
{
    auto window = UIApplication::sharedApplication().keyWindow();
    if (!window)
        return "(no window)\n";
    // The box keeps the device's proportions where the terminal is tall enough (a cell is about
    // twice as high as it is wide), and is never narrower than the texts need nor wider than the
    // terminal.
    constexpr int kNarrowest = 40;
    constexpr int kLowest = 8;
    if (columns - 4 < kNarrowest || rows - 2 < kLowest) {
        return "The terminal is too small for the device's screen: it needs " + std::to_string(kNarrowest + 4) + " × "
            + std::to_string(kLowest + 2) + " cells and has " + std::to_string(columns) + " × " + std::to_string(rows)
            + ".\n";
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
    return render(*window, style);
}

}
