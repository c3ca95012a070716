#pragma once

// The value of one hexadecimal digit, for the readers of "%XX" escapes, "\uXXXX" escapes and colour
// codes: 0 to 15, or -1 for any other character.

namespace platform {

inline int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}
