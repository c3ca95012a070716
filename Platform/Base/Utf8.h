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

}
