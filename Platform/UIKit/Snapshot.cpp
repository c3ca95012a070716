/*
 * Renders the key window as plain text lines inside a bordered box. render starts with a status
 * line showing time and battery, then draws the root controller's view and every presented
 * controller in the presentation chain. renderView chooses a renderer by dynamic type: navigation
 * bar, table, cell, label, or button and spinner. Any other view falls back to its own
 * snapshotLines, its sublayers and snapshotText, and then its subviews. Alerts are drawn as a
 * boxed list whose numbers match the "alert N" command. Padding counts UTF-8 code points, one
 * column each.
 */
#include "Snapshot.h"

#include "UIActivityIndicatorView.h"
#include "UIAlertController.h"
#include "UIApplication.h"
#include "UIButton.h"
#include "UIDevice.h"
#include "UINavigationBar.h"
#include "UIRefreshControl.h"
#include "UITableView.h"
#include "UIViewController.h"
#include "UIWindow.h"

#include <Foundation/Clock.h>
#include <Foundation/NSDateFormatter.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace platform {

namespace {

    using Lines = std::vector<std::string>;

    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", stored as two
    // bytes, counts as one column.
    size_t displayWidth(const std::string& text)
    {
        size_t width = 0;
        for (unsigned char c : text) {
            if ((c & 0xC0) != 0x80)
                ++width;
        }
        return width;
    }

    // Left text, then right text flush with the right edge (or after one blank when it does not fit).
    std::string spread(const std::string& left, const std::string& right, size_t lineWidth)
    {
        if (right.empty())
            return left;
        // For example, with lineWidth 10, "9:41" plus "80%" uses 7 columns, so three spaces go
        // between them to give "9:41   80%".
        size_t used = displayWidth(left) + displayWidth(right);
        // An empty left side right-aligns the right text whenever it fits strictly within the
        // width.
        if (left.empty() && used < lineWidth)
            return std::string(lineWidth - used, ' ') + right;
        // When the texts leave no room for padding, they are joined with one space and the line
        // may exceed lineWidth.
        if (used + 1 >= lineWidth)
            return left + (left.empty() ? "" : " ") + right;
        return left + std::string(lineWidth - used, ' ') + right;
    }

    std::string centre(const std::string& left, const std::string& middle, const std::string& right, size_t lineWidth)
    {
        size_t middleWidth = displayWidth(middle);
        // The 2 reserves one blank on each side of the middle text. If that does not fit, the
        // three parts are simply joined with spaces.
        if (displayWidth(left) + middleWidth + displayWidth(right) + 2 >= lineWidth)
            return left + " " + middle + " " + right;
        // The middle is centred on the full width and pushed right only if the left text would
        // touch it. With width 20 and "Title", start is 7, and "[Back]" (6 columns) leaves exactly
        // one blank.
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
        // The test is <= so that text ending in a newline adds a final empty line, and empty text
        // gives one empty line.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            std::string line;
            size_t position = 0;
            while (position < paragraph.size()) {
                // Splits on single spaces. Runs of spaces produce empty words, which are skipped.
                size_t wordEnd = paragraph.find(' ', position);
                std::string word
                    = paragraph.substr(position, wordEnd == std::string::npos ? std::string::npos : wordEnd - position);
                position = wordEnd == std::string::npos ? paragraph.size() : wordEnd + 1;
                if (word.empty())
                    continue;
                // The current line is flushed before a word that would carry it past lineWidth.
                if (!line.empty() && displayWidth(line) + 1 + displayWidth(word) > lineWidth) {
                    lines.push_back(line);
                    line.clear();
                }
                // An overlong word is cut into pieces of lineWidth code points, keeping
                // continuation bytes with their lead byte. At width 4, "abcdefghij" gives "abcd"
                // and "efgh", and "ij" starts the next line.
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
            // Each paragraph pushes its last line even when it is empty, so blank lines in the
            // text survive.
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
        Lines texts;
        // A one-line label turns newlines into spaces and is neither wrapped nor cut. Any other
        // count, including 0, wraps to as many lines as the text needs.
        if (label.numberOfLines() == 1) {
            std::string text = label.text();
            std::replace(text.begin(), text.end(), '\n', ' ');
            texts.push_back(text);
        } else {
            texts = wrapWords(label.text(), lineWidth);
        }
        for (auto& text : texts) {
            size_t width = displayWidth(text);
            // Text at or beyond the width gets no padding for centre or right alignment.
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
        // A view without a layer adds nothing. Each shown sublayer adds at most one line.
        auto* layer = view.existingLayer();
        if (!layer)
            return;
        for (auto& sublayer : layer->sublayers()) {
            if (!sublayer->isShown())
                continue;
            if (auto text = sublayer->snapshotText(); !text.empty())
                lines.push_back(text);
        }
    }

    // The texts a view shows inside a line: labels, spinners, buttons and kit views, depth first.
    void collectInline(const UIView& view, std::vector<std::string>& texts)
    {
        // An unshown view adds nothing, and neither do its subviews.
        if (!isShown(view))
            return;
        // Labels and buttons stop the descent, so their own subviews are never collected.
        if (auto* label = dynamic_cast<const UILabel*>(&view)) {
            if (!label->text().empty())
                texts.push_back(label->text());
            return;
        }
        if (auto* button = dynamic_cast<const UIButton*>(&view)) {
            if (!button->currentTitle().empty())
                texts.push_back("[" + button->currentTitle() + "]");
            else if (auto image = button->imageForState(UIControlStateNormal))
                texts.push_back("[" + std::filesystem::path(image->name()).stem().string() + "]");
            return;
        }
        // Any other view adds its own snapshotText and then those of its subviews.
        if (auto text = view.snapshotText(); !text.empty())
            texts.push_back(text);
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
        case UIBarButtonSystemItem::Action:
            return "share";
        case UIBarButtonSystemItem::Refresh:
            return "refresh";
        case UIBarButtonSystemItem::Trash:
            return "trash";
        }
        // Any system item not listed in the switch shows as "?".
        return "?";
    }

    // Precedence runs from custom view, to system item, to title, to image, and finally "[ ]". A
    // hidden custom view gives an empty string.
    std::string itemText(const UIBarButtonItem& item)
    {
        if (item.customView())
            return isShown(*item.customView()) ? "[" + inlineText(*item.customView()) + "]" : std::string();
        if (item.systemItem())
            return "[" + systemItemName(*item.systemItem()) + "]";
        if (!item.title().empty())
            return "[" + item.title() + "]";
        if (item.image())
            return "[" + std::filesystem::path(item.image()->name()).stem().string() + "]";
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
        std::string title = item ? item->title() : std::string();
        // A title view, when present, replaces the item's plain title.
        if (item && item->titleView())
            title = inlineText(*item->titleView());
        lines.push_back(centre(item ? itemsText(item->leftBarButtonItems()) : "", title,
            item ? itemsText(item->rightBarButtonItems()) : "", lineWidth));
        // Colours that are set are listed in the fixed order bar, buttons, title.
        std::string colours;
        if (auto tint = bar.barTintColor())
            colours += "bar " + tint->hexString();
        if (auto tint = bar.tintColor())
            colours += std::string(colours.empty() ? "" : ", ") + "buttons " + tint->hexString();
        if (auto title = bar.titleTextAttributes().foregroundColor)
            colours += std::string(colours.empty() ? "" : ", ") + "title " + title->hexString();
        if (!colours.empty())
            lines.push_back("  (" + colours + ")");
        // Views that kits lay along the bar (a progress line) follow it.
        for (auto& subview : bar.subviews()) {
            if (!isShown(*subview))
                continue;
            if (auto text = subview->snapshotText(); !text.empty())
                lines.push_back(text);
        }
        // A line of dashes, the full width, separates the bar from the content below it.
        lines.push_back(std::string(lineWidth, '-'));
    }

    void renderView(const UIView&, Lines&, size_t lineWidth);

    void renderCell(const UITableViewCell& cell, Lines& lines, size_t lineWidth)
    {
        std::string left;
        std::vector<std::string> right;
        Lines below;
        // "> " marks a selected cell, and two spaces keep unselected cells aligned with it.
        std::string prefix = cell.isSelected() ? "> " : "  ";
        // The first non-empty text becomes the left side, and every later one is added to the
        // right side in order.
        auto add = [&](const std::string& text) {
            if (text.empty())
                return;
            if (left.empty())
                left = text;
            else
                right.push_back(text);
        };
        add(cell.textLabel()->isHidden() ? std::string() : cell.textLabel()->text());
        if (cell.detailTextLabel() && !cell.detailTextLabel()->isHidden())
            add(cell.detailTextLabel()->text());
        for (auto& subview : cell.contentView()->subviews()) {
            if (subview == cell.textLabel() || subview == cell.detailTextLabel() || !isShown(*subview))
                continue;
            // Labels and spinners join the cell's main line. Any other subview with text goes on
            // its own indented line below the cell.
            if (dynamic_cast<const UILabel*>(subview.get())
                || dynamic_cast<const UIActivityIndicatorView*>(subview.get()))
                add(inlineText(*subview));
            else if (auto text = inlineText(*subview); !text.empty())
                below.push_back("    " + text);
        }
        // The cell's image before its title: the icon's character, or the picture's name.
        if (auto& imageView = cell.imageView(); imageView && isShown(*imageView) && imageView->image()) {
            auto& image = *imageView->image();
            std::string icon = !image.glyph().empty() ? image.glyph()
                                                      : "[" + std::filesystem::path(image.name()).stem().string() + "]";
            // Added after the labels have been collected, so the icon always comes first on the
            // left.
            left = left.empty() ? icon : icon + " " + left;
        }
        if (cell.accessoryView() && isShown(*cell.accessoryView()))
            right.push_back(inlineText(*cell.accessoryView()));
        // For example, a cell "Wi-Fi" with detail "Home" and a disclosure indicator renders as "
        // Wi-Fi", then padding, then "Home >".
        if (cell.accessoryType() == UITableViewCellAccessoryType::Checkmark)
            right.push_back("(v)");
        else if (cell.accessoryType() == UITableViewCellAccessoryType::DisclosureIndicator)
            right.push_back(">");
        lines.push_back(spread(prefix + left, joined(right), lineWidth));
        lines.insert(lines.end(), below.begin(), below.end());
    }

    void renderTable(const UITableView& table, Lines& lines, size_t lineWidth)
    {
        // While the refresh control is spinning, a "(refreshing)" line appears above the table's
        // content.
        if (auto control = table.findRefreshControl(); control && control->isRefreshing())
            lines.push_back("  (refreshing)");
        if (auto header = table.tableHeaderView(); header && isShown(*header))
            renderView(*header, lines, lineWidth);
        // Only visible rows are drawn, each under its own section's header. Rows scrolled out of
        // view do not appear.
        auto visible = table.indexPathsForVisibleRows();
        for (long section = 0; section < table.numberOfSections(); ++section) {
            if (auto header = table.headerViewForSection(section); header && isShown(*header)) {
                std::string text = inlineText(*header);
                std::string colour;
                if (auto tint = header->tintColor())
                    colour = " (" + tint->hexString() + ")";
                // A section header without text is left out, even if it has a tint.
                if (!text.empty())
                    lines.push_back("== " + text + " ==" + colour);
            }
            // The visible list is scanned once per section, picking out that section's rows in
            // list order.
            for (auto& indexPath : visible) {
                if (indexPath.section != section)
                    continue;
                if (auto cell = table.cellForRowAtIndexPath(indexPath); cell && isShown(*cell))
                    renderCell(*cell, lines, lineWidth);
            }
        }
        if (auto footer = table.tableFooterView(); footer && isShown(*footer))
            renderView(*footer, lines, lineWidth);
    }

    void renderView(const UIView& view, Lines& lines, size_t lineWidth)
    {
        if (!isShown(view))
            return;
        // The specialised renderers return without visiting subviews, so a bar's or table's
        // children are drawn only the way those renderers choose.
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
        // A block of text (a text view, a web page) shows as its lines, in place of its subviews.
        if (auto block = view.snapshotLines(lineWidth); !block.empty()) {
            // The block replaces the view's sublayers, snapshotText and subviews entirely.
            lines.insert(lines.end(), block.begin(), block.end());
            return;
        }
        // Sublayers come before the view's own text and its subviews.
        renderSublayers(view, lines);
        // A kit's panel may take several lines (a plot, a sheet).
        if (auto text = view.snapshotText(); !text.empty()) {
            // Splits on newlines, and a trailing newline yields a final empty line. "a\nb" gives
            // "a" and "b".
            for (size_t start = 0; start <= text.size();) {
                size_t end = std::min(text.find('\n', start), text.size());
                lines.push_back(text.substr(start, end - start));
                start = end + 1;
            }
        }
        for (auto& subview : view.subviews())
            renderView(*subview, lines, lineWidth);
    }

    void renderAlert(const UIAlertController& alert, Lines& lines, size_t lineWidth)
    {
        // Six columns go to "  | " and " |", so lineWidth must be at least 6 for this subtraction.
        size_t inner = lineWidth - 6;
        std::string rule = "  +" + std::string(inner + 2, '-') + "+";
        auto boxed = [&](const std::string& text) {
            size_t width = displayWidth(text);
            // Text wider than the inner width is not wrapped, so the right edge of the box shifts
            // on that line.
            lines.push_back("  | " + text + (width < inner ? std::string(inner - width, ' ') : "") + " |");
        };
        lines.push_back(rule);
        if (alert.alertTitle() && !alert.alertTitle()->empty())
            boxed(*alert.alertTitle());
        if (alert.message() && !alert.message()->empty())
            boxed(*alert.message());
        // Actions are numbered from 1, the same numbering the alert command reads.
        size_t index = 1;
        for (auto& action : alert.actions()) {
            std::string style = action->style() == UIAlertActionStyle::Destructive ? " (destructive)"
                : action->style() == UIAlertActionStyle::Cancel                    ? " (cancel)"
                                                                                   : "";
            boxed("[" + std::to_string(index++) + "] " + action->title() + style);
        }
        lines.push_back(rule);
    }

    std::string statusBarLine(size_t lineWidth)
    {
        NSDateFormatter formatter;
        // The hour has no leading zero, so five past nine shows as "9:05".
        formatter.setDateFormat("H:mm");
        std::string time = formatter.stringFromDate(platform::now());
        UIDevice device;
        // Monitoring is switched on before the level is read. A negative level shows as "--%", and
        // 0.876 rounds to "88%".
        device.setBatteryMonitoringEnabled(true);
        float level = device.batteryLevel();
        std::string battery = level < 0 ? "--%" : std::to_string(int(std::lround(level * 100))) + "%";
        return spread(time, battery, lineWidth);
    }

}

std::string Snapshot::render(const UIWindow& window)
{
    Lines lines;
    // The status line comes first, even when the window is hidden.
    lines.push_back(statusBarLine(width));
    if (!window.isHidden()) {
        if (auto root = window.rootViewController(); root && root->isViewLoaded())
            renderView(*root->view(), lines, width);
        // Follows the presentedViewController chain from the root, so stacked presentations are
        // drawn in order, each below the one that presented it.
        for (auto controller = window.rootViewController(); controller && controller->presentedViewController();) {
            controller = controller->presentedViewController();
            if (auto* alert = dynamic_cast<const UIAlertController*>(controller.get()))
                renderAlert(*alert, lines, width);
            else if (controller->isViewLoaded())
                renderView(*controller->view(), lines, width);
        }
    }
    // Content lines are not closed on the right and are not clipped to the border's width.
    std::string border = "+" + std::string(width + 2, '=') + "+\n";
    std::string text = border;
    for (auto& line : lines)
        text += "| " + line + "\n";
    text += border;
    return text;
}

std::string Snapshot::renderKeyWindow()
{
    auto window = UIApplication::sharedApplication().keyWindow();
    if (!window)
        return "(no window)\n";
    // Layout runs first so that frames and visible cells are current when the text is rendered.
    window->layoutIfNeeded();
    return render(*window);
}

// The terminal dimensions are ignored, and the result equals renderKeyWindow's.
std::string Snapshot::renderKeyWindowForTerminal(int, int) { return renderKeyWindow(); }

}
