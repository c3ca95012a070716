/*
 * Encodes bytes three at a time into four characters of the standard alphabet, pads the last one
 * or two bytes with '=', then optionally cuts the text into lines joined by the chosen ending.
 */
#include "NSDataBase64.h"

namespace platform {

std::string base64EncodedString(std::string_view bytes, unsigned long options)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned group
            = unsigned(uint8_t(bytes[i])) << 16 | unsigned(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        text += alphabet[group >> 18 & 63];
        text += alphabet[group >> 12 & 63];
        text += alphabet[group >> 6 & 63];
        text += alphabet[group & 63];
    }
    // Example: 5 bytes make one full group of 4 characters, then a rest of 2 gives 3 characters
    // and one '=', 8 in all, as reserved.
    if (size_t rest = bytes.size() - i) {
        unsigned group = unsigned(uint8_t(bytes[i])) << 16 | (rest == 2 ? unsigned(uint8_t(bytes[i + 1])) << 8 : 0);
        text += alphabet[group >> 18 & 63];
        text += alphabet[group >> 12 & 63];
        text += rest == 2 ? alphabet[group >> 6 & 63] : '=';
        text += '=';
    }

    // When both length bits are set, 64 wins.
    size_t lineLength = (options & NSDataBase64Encoding64CharacterLineLength) ? 64
        : (options & NSDataBase64Encoding76CharacterLineLength)               ? 76
                                                                              : 0;
    if (!lineLength || text.size() <= lineLength)
        return text;
    std::string ending;
    if (options & NSDataBase64EncodingEndLineWithCarriageReturn)
        ending += '\r';
    if (options & NSDataBase64EncodingEndLineWithLineFeed)
        ending += '\n';
    if (ending.empty())
        ending = "\r\n";
    std::string lines;
    lines.reserve(text.size() + text.size() / lineLength * ending.size());
    // Example: 100 characters at 64 a line give 64 characters, the ending, then 36 characters,
    // with no ending after the last.
    for (size_t start = 0; start < text.size(); start += lineLength) {
        if (start)
            lines += ending;
        lines.append(text, start, lineLength);
    }
    return lines;
}

}
