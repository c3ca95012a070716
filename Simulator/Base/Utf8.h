#pragma once

// UTF-8 checks and repairs shared by the writers of property lists, the strings-table reader and the
// JSON writer: text from files of other programs may be anything, text we hand on is always UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr uint32_t kReplacementCharacter = 0xfffd;

// The length of the UTF-8 sequence at `index`, or 0 when the bytes there are not one (overlong
// forms, surrogates and code points past U+10FFFF included). `codePoint` receives what it encodes.
size_t utf8SequenceAt(std::string_view text, size_t index, uint32_t& codePoint);
void appendUtf8(std::string& out, uint32_t codePoint);
// `text` with every byte that does not start a UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text);
// UTF-16 code units (little- or big-endian) as UTF-8; unpaired surrogates become U+FFFD.
std::string utf8FromUtf16(std::string_view bytes, bool bigEndian);

// Whether a terminal may take the character as a control of its own: C0, DEL, or C1 (U+0080 to
// U+009F, which starts a sequence much as ESC does).
constexpr bool isControlCharacter(uint32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }
// The escape "\u" with four lower-case hexadecimal digits, a form that JSON and a person both read.
void appendUnicodeEscape(std::string& out, uint32_t codePoint);

// `text` as valid UTF-8 (each byte that starts no sequence becomes U+FFFD), in which `rewrite(out, c)`
// may write a character its own way: it appends to `out` and returns true, or returns false to keep the
// character as it is. The one walk behind the escapes of documents and logs shown to a person.
template <typename Rewrite> std::string rewriteCharacters(std::string_view text, Rewrite rewrite)
{
    std::string out;
    out.reserve(text.size());
    for (size_t index = 0; index < text.size();) {
        uint32_t c = 0;
        size_t length = utf8SequenceAt(text, index, c);
        if (length == 0) {
            appendUtf8(out, kReplacementCharacter);
            ++index;
            continue;
        }
        if (!rewrite(out, c))
            out.append(text.substr(index, length));
        index += length;
    }
    return out;
}

}
