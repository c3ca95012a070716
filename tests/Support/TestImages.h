#pragma once

// PNG bytes of a given size for tests. The headless screen reads only a PNG's header, so the
// signature and the IHDR chunk are enough; `filler` bytes after them make files of any length.

#include <cstdint>
#include <string>

namespace testing_support {

inline std::string pngOfSize(uint32_t width, uint32_t height, size_t filler = 0)
{
    std::string bytes = "\x89PNG\r\n\x1a\n";
    auto bigEndian = [&](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((value >> shift) & 0xff);
    };
    bigEndian(13);
    bytes += "IHDR";
    bigEndian(width);
    bigEndian(height);
    bytes += std::string("\x08\x06\x00\x00\x00", 5);
    bigEndian(0);
    bytes += std::string(filler, '\x5a');
    return bytes;
}

}
