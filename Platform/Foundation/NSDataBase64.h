#pragma once

// Bytes as base64 text, as the platform's data object writes it: the standard alphabet with padding,
// on one line, or cut into lines of 64 or 76 characters. Lines end with the chosen line ending
// (carriage return and line feed when a line length is asked for without one); the last line has none.
//
//     std::string text = platform::base64EncodedString(png,
//         NSDataBase64Encoding64CharacterLineLength | NSDataBase64EncodingEndLineWithCarriageReturn
//             | NSDataBase64EncodingEndLineWithLineFeed);

#include <string>
#include <string_view>

enum NSDataBase64EncodingOptions : unsigned long {
    NSDataBase64Encoding64CharacterLineLength = 1UL << 0,
    NSDataBase64Encoding76CharacterLineLength = 1UL << 1,
    NSDataBase64EncodingEndLineWithCarriageReturn = 1UL << 4,
    NSDataBase64EncodingEndLineWithLineFeed = 1UL << 5,
};

namespace platform {

std::string base64EncodedString(std::string_view bytes, unsigned long options = 0);

}
