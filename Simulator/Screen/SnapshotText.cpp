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

    // How the snapshot being made is drawn: plain text for scripts and tests, or for a terminal with
    // colours, glyphs and labels a person reads.
    const SnapshotStyle* s_style = nullptr;

    bool forTerminal() { return s_style && s_style->terminal; }

    // The ellipsis's width is ambiguous in East Asian terminals; a terminal gets three dots.
    std::string ellipsis() { return forTerminal() ? "..." : "…"; }

    constexpr const char* kDefaultForeground = "\033[39m";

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

namespace snapshot_lines {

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
        size_t rightWidth = displayWidth(right);
        if (displayWidth(left) + middleWidth + rightWidth + 2 >= lineWidth)
            return left + " " + middle + " " + right;
        size_t start = (lineWidth - middleWidth) / 2;
        // A title that would run into the right-hand text (a countdown) moves left, two columns clear.
        constexpr size_t kGap = 2;
        if (!right.empty() && start + middleWidth + kGap + rightWidth > lineWidth)
            start = lineWidth > middleWidth + kGap + rightWidth ? lineWidth - middleWidth - kGap - rightWidth : 0;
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

}

}
