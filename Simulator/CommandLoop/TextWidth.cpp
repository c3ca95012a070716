/*
 * Measures text in terminal columns and clips, pads, trims or wraps it by that measure. All
 * measuring goes through walk, which steps over escape sequences as units of no width and over
 * UTF-8 characters with the width columnsOf gives, so clipToWidth, dropWidth and wrapToWidth only
 * ever cut between those units. padToWidth builds on clipToWidth and displayWidth, and wrapToWidth
 * on clipToWidth; terminalSafeText stands apart and rewrites control characters into visible
 * escapes.
 */
#include "TextWidth.h"

#include <Base/Utf8.h>

#include <unicode/uchar.h>

#include <algorithm>

namespace platform {

namespace {

    // A code point's columns, where -1 stands for a byte that starts no UTF-8 sequence and takes
    // one. Controls, the listed zero-width code points, nonspacing and enclosing marks and format
    // characters other than U+00AD take none; East Asian wide or fullwidth characters and
    // emoji-presentation ones take two.
    int columnsOf(UChar32 c)
    {
        if (c < 0)
            return 1;
        if (c == 0 || c < 0x20 || (c >= 0x7F && c < 0xA0))
            return 0;
        if (c == 0x200D || c == 0x200B || (c >= 0xFE00 && c <= 0xFE0F))
            return 0;
        int8_t type = u_charType(c);
        if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || (type == U_FORMAT_CHAR && c != 0x00AD))
            return 0;
        int width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
        if (width == U_EA_WIDE || width == U_EA_FULLWIDTH || u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION))
            return 2;
        return 1;
    }

    // The length of the escape sequence at `index`, or 0 when none starts there.
    size_t escapeLength(std::string_view text, size_t index)
    {
        // A lone ESC at the end counts as one byte, ESC before anything but '[' as two, and ESC [
        // runs to its final byte (0x40 to 0x7E) or to the end when unterminated: at index 0 of
        // "\033[31m" the loop stops at 'm' (4) and returns 5.
        if (text[index] != '\033')
            return 0;
        if (index + 1 >= text.size())
            return 1;
        if (text[index + 1] != '[')
            return 2;
        size_t end = index + 2;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) < 0x40 || text[end] > 0x7E))
            ++end;
        return end < text.size() ? end - index + 1 : text.size() - index;
    }

    // Walks the text, calling `step(start, length, columns)` for each character or escape sequence.
    // A byte that starts no UTF-8 sequence is a character of its own, as terminalSafeText shows it.
    template <typename Step> void walk(std::string_view text, Step step)
    {
        size_t index = 0;
        while (index < text.size()) {
            if (size_t escape = escapeLength(text, index)) {
                if (!step(index, escape, 0))
                    return;
                index += escape;
                continue;
            }
            uint32_t codePoint = 0;
            size_t length = utf8SequenceAt(text, index, codePoint);
            UChar32 c = length ? UChar32(codePoint) : -1;
            if (!step(index, length ? length : 1, columnsOf(c)))
                return;
            index += length ? length : 1;
        }
    }

}

std::string terminalSafeText(std::string_view text, TerminalLineBreaks lineBreaks)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    return rewriteCharacters(text, [lineBreaks](std::string& out, uint32_t c) {
        if ((c < 0x20 && !(c == '\n' && lineBreaks == TerminalLineBreaks::Kept)) || c == 0x7F)
            out += "\\x";
        else if (c >= 0x80 && c < 0xA0)
            out += "\\u00";
        else
            return false;
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
        return true;
    });
}

size_t displayWidth(std::string_view text)
{
    size_t width = 0;
    walk(text, [&](size_t, size_t, int columns) {
        width += size_t(columns);
        return true;
    });
    return width;
}

std::string clipToWidth(std::string_view text, size_t columns)
{
    size_t width = 0;
    size_t end = 0;
    // Units of no width after the last fitting character stay, so a trailing escape sequence or
    // combining mark is kept; a wide character that would overflow ends the clip, so "電a" at one
    // column gives "".
    walk(text, [&](size_t start, size_t length, int characterColumns) {
        if (width + size_t(characterColumns) > columns)
            return false;
        width += size_t(characterColumns);
        end = start + length;
        return true;
    });
    return std::string(text.substr(0, end));
}

std::string padToWidth(std::string_view text, size_t columns)
{
    std::string clipped = clipToWidth(text, columns);
    size_t width = displayWidth(clipped);
    return clipped + std::string(columns > width ? columns - width : 0, ' ');
}

std::string dropWidth(std::string_view text, size_t columns)
{
    std::string kept;
    size_t width = 0;
    walk(text, [&](size_t start, size_t length, int characterColumns) {
        // Before the cut only escape sequences survive (combining marks there are dropped), and a
        // character straddling the cut becomes one blank: "電x" dropping one column gives " x",
        // since 電 spans columns 0 and 1.
        if (width >= columns || characterColumns == 0) {
            if (width >= columns || text[start] == '\033')
                kept.append(text.substr(start, length));
        } else if (width + size_t(characterColumns) > columns) {
            kept += ' ';
        }
        width += size_t(characterColumns);
        return true;
    });
    return kept;
}

std::vector<std::string> wrapToWidth(std::string_view text, size_t columns)
{
    columns = std::max<size_t>(columns, 1);
    std::vector<std::string> lines;
    std::string_view rest = text;
    // Each line measures only as far as it reaches, so a long text costs time in its length alone.
    for (std::string head = clipToWidth(rest, columns); head.size() < rest.size(); head = clipToWidth(rest, columns)) {
        // Taking at least one byte keeps the loop advancing when the first character is wider than
        // the line.
        if (head.empty())
            head = rest.substr(0, 1);
        size_t cut = head.size();
        // A blank just after the part that fits, or the last one in it, ends the line.
        if (cut < rest.size() && rest[cut] != ' ') {
            // A blank at position 0 is not used, so no line comes out empty. For "ab cd" at 4
            // columns the head "ab c" is cut at its blank (2), giving "ab"; the blank is skipped
            // and "cd" fits as the last line.
            size_t blank = head.rfind(' ');
            if (blank != std::string::npos && blank > 0)
                cut = blank;
        }
        std::string_view line = rest.substr(0, cut);
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        lines.emplace_back(line);
        size_t next = cut;
        while (next < rest.size() && rest[next] == ' ')
            ++next;
        rest.remove_prefix(next);
    }
    lines.emplace_back(rest);
    return lines;
}

}
