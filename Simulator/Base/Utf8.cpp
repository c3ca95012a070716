/*
 * Decodes and encodes UTF-8 one code point at a time, and builds text repair and UTF-16 conversion
 * on those two steps. utf8SequenceAt is the single validator: validUtf8 copies the original bytes
 * of each sequence it accepts and emits U+FFFD for each byte it rejects. appendUtf8 encodes a code
 * point, first mapping surrogates and values past U+10FFFF to U+FFFD. utf8FromUtf16 joins
 * surrogate pairs and sends every unit or pair through appendUtf8.
 */
#include "Utf8.h"

namespace platform {

size_t utf8SequenceAt(std::string_view text, size_t index, uint32_t& codePoint)
{
    // Bytes are read as unsigned so the range tests below see 0x80–0xFF, not negative chars;
    // `index` must already be below text.size(), which the callers' loops ensure.
    auto byte = [&](size_t k) { return uint8_t(text[k]); };
    uint8_t lead = byte(index);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length;
    uint32_t minimum;
    // Lead bytes 0xC0, 0xC1 and 0xF5 upward start no accepted sequence, so they fall to the final
    // branch and are rejected.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected before any continuation byte is read.
    if (index + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(index + k) & 0xc0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (byte(index + k) & 0x3f);
    }
    // `minimum` rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800, so it gives
    // 0.
    if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return length;
}

void appendUtf8(std::string& out, uint32_t codePoint)
{
    // Out-of-range values and lone surrogates are swapped for U+FFFD first, so the bytes appended
    // are always valid UTF-8.
    if (codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        codePoint = kReplacementCharacter;
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

std::string validUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t codePoint = 0;
        size_t length = utf8SequenceAt(text, i, codePoint);
        if (length == 0) {
            appendUtf8(out, kReplacementCharacter);
            // Only one byte is skipped, so a valid sequence that starts in the next byte survives:
            // C3 41 becomes U+FFFD followed by "A".
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

void appendUnicodeEscape(std::string& out, uint32_t codePoint)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kDigits[(codePoint >> shift) & 0xF];
}

std::string utf8FromUtf16(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    auto unitAt = [&](size_t i) {
        uint8_t a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
        return bigEndian ? uint32_t(a << 8 | b) : uint32_t(b << 8 | a);
    };
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        uint32_t unit = unitAt(i);
        // A high surrogate is joined only when a whole following unit exists and is a low
        // surrogate; otherwise it goes to appendUtf8 alone, which turns it into U+FFFD.
        if (unit >= 0xd800 && unit <= 0xdbff && i + 3 < bytes.size()) {
            uint32_t low = unitAt(i + 2);
            if (low >= 0xdc00 && low <= 0xdfff) {
                // Worked pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                appendUtf8(out, 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, unit);
    }
    // An odd final byte cannot form a unit and becomes one U+FFFD.
    if (i < bytes.size())
        appendUtf8(out, kReplacementCharacter);
    return out;
}

}
