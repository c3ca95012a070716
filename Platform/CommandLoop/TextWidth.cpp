/*
 * Measures how many terminal columns UTF-8 text takes, and cuts or pads text to a given column
 * count. The walk function steps through the text, giving escape sequences zero columns and
 * decoding every other character with ICU; columnsOf decides each character's width. displayWidth
 * adds the widths up, clipToWidth stops before the first character that would overflow, and
 * padToWidth clips and then fills with spaces.
 */
#include "TextWidth.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace platform {

namespace {

    int columnsOf(UChar32 c)
    {
        // U8_NEXT gives a negative value for ill-formed bytes, and each such byte is counted as
        // one column.
        if (c < 0)
            return 1;
        // C0 controls, DEL and C1 controls take no column.
        if (c == 0 || c < 0x20 || (c >= 0x7F && c < 0xA0))
            return 0;
        // The zero width joiner, the zero width space and the variation selectors take no column.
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
        if (text[index] != '\033')
            return 0;
        if (index + 1 >= text.size())
            return 1;
        // An ESC at the end of the text is one byte long; ESC followed by anything other than '['
        // is two bytes.
        if (text[index + 1] != '[')
            return 2;
        size_t end = index + 2;
        // A CSI sequence runs to its final byte in 0x40–0x7E, so "\033[31m" is 5 bytes long; an
        // unterminated one takes the rest of the text.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) < 0x40 || text[end] > 0x7E))
            ++end;
        return end < text.size() ? end - index + 1 : text.size() - index;
    }

    // Walks the text, calling `step(start, length, columns)` for each character or escape sequence.
    template <typename Step> void walk(std::string_view text, Step step)
    {
        size_t index = 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        int32_t length = int32_t(text.size());
        while (index < text.size()) {
            if (size_t escape = escapeLength(text, index)) {
                if (!step(index, escape, 0))
                    return;
                index += escape;
                continue;
            }
            int32_t next = int32_t(index);
            UChar32 c;
            U8_NEXT(bytes, next, length, c);
            if (!step(index, size_t(next) - index, columnsOf(c)))
                return;
            index = size_t(next);
        }
    }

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
    walk(text, [&](size_t start, size_t length, int characterColumns) {
        // A wide character that would pass the limit is dropped whole: with columns 3 and "ab"
        // followed by a wide character, 2 + 2 > 3, so the result is "ab". Zero-width steps after
        // the limit is reached are still kept.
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
    // The padding covers any gap left by a dropped wide character, so "ab" followed by a wide
    // character, padded to 3 columns, becomes "ab ".
    return clipped + std::string(columns > width ? columns - width : 0, ' ');
}

}
