/*
 * Text helpers. localized looks keys up in the main bundle, base64Decoded is a hand-written
 * decoder of the standard alphabet that gives an empty string on any malformed input, and
 * md5String renders an OpenSSL EVP MD5 digest as lowercase hex.
 */
#include "StringUtilities.h"

#include <Foundation/NSBundle.h>

#include <cstring>
#include <openssl/evp.h>

std::string localized(const std::string& key)
{
    auto bundle = NSBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key) : key;
}

std::string base64Decoded(std::string_view base64)
{
    // Maps the standard alphabet to 0–63 and everything else, including '-', '_' and '=', to -1.
    auto valueOf = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    // Unpadded input is refused: "YQ" gives an empty string, while "YQ==" decodes to "a". Empty
    // input gives an empty string too, just like an error.
    if (base64.size() % 4 != 0)
        return {};
    std::string bytes;
    bytes.reserve(base64.size() / 4 * 3);
    for (size_t i = 0; i < base64.size(); i += 4) {
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            char c = base64[i + size_t(j)];
            bool last = i + 4 == base64.size();
            // '=' is taken only in the third or fourth place of the last group. "ab=c" fails at
            // 'c', since data follows the padding.
            if (c == '=' && last && j >= 2) {
                values[j] = 0;
                ++padding;
                continue;
            }
            if (padding)
                return {}; // data after padding
            values[j] = valueOf(c);
            if (values[j] < 0)
                return {};
        }
        // Four 6-bit values make 24 bits. For "YQ==": 24<<18 | 16<<12 = 0x610000, whose top byte
        // is 0x61.
        uint32_t group
            = uint32_t(values[0]) << 18 | uint32_t(values[1]) << 12 | uint32_t(values[2]) << 6 | uint32_t(values[3]);
        bytes += char(group >> 16 & 0xFF);
        // One padding character leaves two bytes, two leave one.
        if (padding < 2)
            bytes += char(group >> 8 & 0xFF);
        if (padding < 1)
            bytes += char(group & 0xFF);
    }
    return bytes;
}

std::string md5String(std::string_view text)
{
    // The size still bounds the scan, so a view that is not NUL-terminated is not read past its
    // end.
    size_t length = strnlen(text.data(), text.size());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(text.data(), length, digest, &digestLength, EVP_md5(), nullptr);
    std::string hex;
    hex.reserve(32);
    static const char* digits = "0123456789abcdef";
    // MD5 gives 16 bytes, so 32 hex digits, high nibble first.
    for (unsigned int i = 0; i < digestLength; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0F];
    }
    return hex;
}
