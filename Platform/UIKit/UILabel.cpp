/*
 * Measures and wraps a label's text by a fixed arithmetic model instead of real font metrics.
 * glyphsOf turns the UTF-8 text into one Glyph per code point, with an advance and a line height
 * that come from the attributed font at that point or else the label's font. wrap groups the
 * glyphs into Lines, which are glyph index ranges with a measured width and height. sizeThatFits
 * adds those lines up, and wrappedLines maps each one back to a substring of the text.
 * intrinsicContentSize picks the wrap width and then calls sizeThatFits.
 */
#include "UILabel.h"

#include <algorithm>
#include <cmath>

namespace {

// byte and length place the glyph in the UTF-8 text, so a run of glyphs maps back to a substring.
struct Glyph {
    size_t byte { 0 };
    size_t length { 0 };
    double advance { 0 };
    double lineHeight { 0 };
    bool isBlank { false };
    bool isBreak { false };
};

// A 17-point glyph advances 8.5, or 17 when it is wide, and its line is 17 × 1.2 = 20.4 tall.
constexpr double kAdvancePerPoint = 0.5;
constexpr double kLineHeightPerPoint = 1.2;

// The code point that starts at `text[i]` and its length in bytes; a stray byte counts as one.
std::pair<char32_t, size_t> decode(const std::string& text, size_t i)
{
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four. A continuation byte or other stray byte counts as one.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence cut short by the end of the text falls back to a single byte.
    if (i + length > text.size())
        length = 1;
    if (length == 1)
        return { c, 1 };
    // The mask keeps the lead byte's payload bits. For "é" (C3 A9) it keeps 0x03, then (0x03 << 6)
    // | 0x29 gives 0xE9.
    char32_t code = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return { code, length };
}

// Code points in these ranges advance twice as far as others.
bool isWide(char32_t code)
{
    return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF)
        || (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF)
        || (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60)
        || (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1FAFF);
}

// Glyphs [first, end) make up the line, without the break that ends it. The width leaves out
// trailing blanks.
struct Line {
    size_t first { 0 };
    size_t end { 0 };
    double width { 0 };
    double height { 0 };
};

// Greedy wrapping: words (runs without blanks) go on a line while they fit; a word that fits no line
// on its own is cut where the line is full. Blanks at the end of a line take no room.
std::vector<Line> wrap(const std::vector<Glyph>& glyphs, double maxWidth, double emptyLineHeight)
{
    std::vector<Line> lines;
    bool limited = maxWidth > 0;
    size_t i = 0;
    // Blanks wait in `pending` and count only once a non-blank follows them on the line, so
    // trailing blanks add no width.
    auto finish = [&](Line line) {
        line.width = 0;
        line.height = 0;
        double pending = 0;
        for (size_t k = line.first; k < line.end; ++k) {
            if (glyphs[k].isBlank) {
                pending += glyphs[k].advance;
                continue;
            }
            line.width += pending + glyphs[k].advance;
            pending = 0;
            line.height = std::max(line.height, glyphs[k].lineHeight);
        }
        // A line of blanks only takes its first glyph's height. A line starting past the last
        // glyph, such as the one after a final '\n', takes emptyLineHeight.
        if (line.height == 0)
            line.height = line.first < glyphs.size() ? glyphs[line.first].lineHeight : emptyLineHeight;
        lines.push_back(line);
    };
    // `<=` lets a line start at glyphs.size(), which yields the empty last line after a trailing
    // break. The loop ends through the break below.
    while (i <= glyphs.size()) {
        Line line { i, i, 0, 0 };
        double width = 0;
        while (i < glyphs.size() && !glyphs[i].isBreak) {
            size_t wordEnd = i;
            double wordWidth = 0;
            while (wordEnd < glyphs.size() && !glyphs[wordEnd].isBlank && !glyphs[wordEnd].isBreak)
                wordWidth += glyphs[wordEnd++].advance;
            // A blank is added to the line directly, and it counts toward the fit check for the
            // next word.
            if (wordEnd == i) {
                width += glyphs[i++].advance;
                line.end = i;
                continue;
            }
            bool lineHasText = std::any_of(
                glyphs.begin() + long(line.first), glyphs.begin() + long(i), [](auto& g) { return !g.isBlank; });
            // For example, at maxWidth 40 with 17-point text, "hello" needs 42.5. If it begins a
            // line it is cut after "hell" (34), and the next 8.5 would pass 40.
            if (limited && width + wordWidth > maxWidth) {
                if (lineHasText)
                    break;
                // The word alone is too long: it goes as far as the line allows, at least one character.
                size_t cut = i;
                double cutWidth = width;
                // The `cut == i` test takes at least one glyph, so the loop always moves forward
                // even when one glyph is wider than maxWidth.
                while (cut < wordEnd && (cut == i || cutWidth + glyphs[cut].advance <= maxWidth))
                    cutWidth += glyphs[cut++].advance;
                i = cut;
                line.end = i;
                break;
            }
            width += wordWidth;
            i = wordEnd;
            line.end = i;
        }
        // Blanks where the line wrapped belong to no line.
        while (i < glyphs.size() && glyphs[i].isBlank && line.end > line.first)
            ++i;
        finish(line);
        // The break glyph is consumed so the next line starts after it. A wrapped line goes on
        // from `i` with no glyph skipped.
        if (i < glyphs.size() && glyphs[i].isBreak)
            ++i;
        else if (i >= glyphs.size())
            break;
    }
    return lines;
}

// The font size is looked up per glyph at its byte offset, so mixed attributed fonts give each
// glyph its own advance and height.
std::vector<Glyph> glyphsOf(const UILabel& label)
{
    const std::string& text = label.text();
    std::vector<Glyph> glyphs;
    for (size_t i = 0; i < text.size();) {
        auto [code, length] = decode(text, i);
        double size = label.font().pointSize();
        if (auto& attributed = label.attributedText()) {
            if (auto font = attributed->attributesAtIndex(i).font)
                size = font->pointSize();
        }
        Glyph glyph;
        glyph.byte = i;
        glyph.length = length;
        glyph.isBreak = code == '\n';
        glyph.isBlank = code == ' ' || code == '\t';
        // A line break takes no width, only its line height.
        glyph.advance = glyph.isBreak ? 0 : size * kAdvancePerPoint * (isWide(code) ? 2 : 1);
        glyph.lineHeight = size * kLineHeightPerPoint;
        glyphs.push_back(glyph);
        i += length;
    }
    return glyphs;
}

}

CGSize UILabel::sizeThatFits(CGSize size) const
{
    if (text().empty())
        return CGSizeZero;
    auto lines = wrap(glyphsOf(*this), size.width, font().pointSize() * kLineHeightPerPoint);
    // A numberOfLines of 0 or less keeps every line. Otherwise the extra lines are dropped before
    // summing.
    if (numberOfLines() > 0 && lines.size() > size_t(numberOfLines()))
        lines.resize(size_t(numberOfLines()));
    double width = 0;
    double height = 0;
    for (auto& line : lines) {
        width = std::max(width, line.width);
        height += line.height;
    }
    // For example, three 17-point glyphs give a width of 25.5 and a height of 20.4, which round up
    // to 26 × 21.
    return { std::ceil(width), std::ceil(height) };
}

// numberOfLines is not applied here, so every wrapped line is returned.
std::vector<std::string> UILabel::wrappedLines(double width) const
{
    std::vector<std::string> texts;
    if (text().empty())
        return texts;
    auto glyphs = glyphsOf(*this);
    for (auto& line : wrap(glyphs, width, font().pointSize() * kLineHeightPerPoint)) {
        size_t end = line.end;
        // Trailing blanks are trimmed, and a line made only of blanks becomes an empty string.
        while (end > line.first && glyphs[end - 1].isBlank)
            --end;
        if (end == line.first) {
            texts.emplace_back();
            continue;
        }
        size_t from = glyphs[line.first].byte;
        size_t to = glyphs[end - 1].byte + glyphs[end - 1].length;
        texts.push_back(text().substr(from, to - from));
    }
    return texts;
}

CGSize UILabel::intrinsicContentSize() const
{
    double width = m_preferredMaxLayoutWidth > 0 ? m_preferredMaxLayoutWidth : frame().width();
    // A label of one line takes its whole text's width.
    return sizeThatFits({ numberOfLines() == 1 ? 0 : width, 0 });
}
