#include "UITextView.h"

#include <CommandLoop/TextWidth.h>

#include <algorithm>
#include <cmath>

double UITextView::lineHeight() const { return m_font.pointSize() * 1.2; }

void UITextView::layoutSubviews()
{
    UILabel measuring;
    measuring.setNumberOfLines(0);
    measuring.setFont(m_font);
    measuring.setText(m_text);
    double width = std::max(0.0, frame().width() - m_textContainerInset.left - m_textContainerInset.right);
    double textHeight = m_text.empty() ? 0 : measuring.sizeThatFits({ std::max(width, 1.0), CGFLOAT_MAX }).height;
    setContentSize({ frame().width(), textHeight + m_textContainerInset.top + m_textContainerInset.bottom });
    setScrollLineHeight(lineHeight());
}

std::vector<std::string> UITextView::snapshotLines(size_t lineWidth) const
{
    if (m_text.empty())
        return {};
    auto lines = platform::wrapText(m_text, lineWidth);
    // A final line break ends the last line; it starts no line of its own.
    while (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return platform::visibleSnapshotLines(lines, *this, lineHeight());
}

namespace platform {

namespace {

    // The bytes of `word` that fill at most `columns` columns, at least one character. It looks no
    // further than the cut, so cutting a long word line by line costs time in its length alone.
    size_t cutAt(std::string_view word, size_t columns)
    {
        size_t cut = 0;
        size_t used = 0;
        while (cut < word.size()) {
            size_t next = cut + 1;
            while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80)
                ++next;
            size_t width = displayWidth(word.substr(cut, next - cut));
            if (cut > 0 && used + width > columns)
                break;
            used += width;
            cut = next;
        }
        return cut;
    }

}

std::vector<std::string> wrapText(const std::string& text, size_t lineWidth)
{
    lineWidth = std::max<size_t>(lineWidth, 1);
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string_view paragraph
            = std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string line;
        size_t lineColumns = 0;
        size_t position = 0;
        while (position < paragraph.size()) {
            size_t wordEnd = paragraph.find(' ', position);
            std::string_view word
                = paragraph.substr(position, wordEnd == std::string::npos ? std::string::npos : wordEnd - position);
            position = wordEnd == std::string::npos ? paragraph.size() : wordEnd + 1;
            if (word.empty())
                continue;
            size_t wordColumns = displayWidth(word);
            if (!line.empty() && lineColumns + 1 + wordColumns > lineWidth) {
                lines.push_back(std::move(line));
                line.clear();
                lineColumns = 0;
            }
            if (line.empty() && wordColumns > lineWidth) {
                // A word longer than a line fills whole lines; what is left of it starts the next one.
                for (size_t cut = cutAt(word, lineWidth); cut < word.size(); cut = cutAt(word, lineWidth)) {
                    lines.emplace_back(word.substr(0, cut));
                    word.remove_prefix(cut);
                }
                wordColumns = displayWidth(word);
            }
            lineColumns += (line.empty() ? 0 : 1) + wordColumns;
            if (!line.empty())
                line += ' ';
            line.append(word);
        }
        lines.push_back(std::move(line));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

namespace {
    size_t s_snapshotRowsCut = 0;
}

void setSnapshotRowsCut(size_t rows) { s_snapshotRowsCut = rows; }

std::vector<std::string> visibleSnapshotLines(
    const std::vector<std::string>& lines, const UIScrollView& view, double lineHeight)
{
    if (lineHeight <= 0 || view.frame().height() <= 0)
        return lines;
    size_t rows = std::max<size_t>(1, size_t(std::floor(view.frame().height() / lineHeight)));
    rows -= std::min(rows - 1, s_snapshotRowsCut);
    if (lines.size() <= rows)
        return lines;
    size_t shown = rows;
    size_t first = size_t(std::max(0.0, std::floor(view.contentOffset().y / lineHeight)));
    // Scrolled to the end, the view shows the last lines, however the text wraps in the snapshot.
    double bottom = view.contentSize().height - view.frame().height();
    if (view.contentOffset().y > 0 && view.contentOffset().y >= bottom - lineHeight / 2)
        first = lines.size() - shown;
    first = std::min(first, lines.size() - shown);
    std::vector<std::string> visible(lines.begin() + long(first), lines.begin() + long(first + shown));
    // A line below tells where the view stands in the whole.
    visible.push_back("  (lines " + std::to_string(first + 1) + "-" + std::to_string(first + shown) + " of "
        + std::to_string(lines.size()) + "; scroll down|up)");
    return visible;
}

}
