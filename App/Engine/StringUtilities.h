#pragma once

// Text helpers that most of the app uses: the texts of the device's language, literals kept
// base64-encoded in the source are decoded where they are used, and MD5 digests hash serial numbers,
// versions and request signatures.

#include <string>
#include <string_view>

// Localization keys of texts that several pages show, kept encoded: "capacity" and "cycleCount".
inline constexpr char kCapacityTitleKey[] = "Y2FwYWNpdHk=";
inline constexpr char kCycleCountTitleKey[] = "Y3ljbGVDb3VudA==";

// The main bundle's text for `key` in the device's language; the key itself where there is none.
std::string localized(const std::string& key);

// The receiver decoded as standard base64 and read as UTF-8. Any character outside the alphabet
// (line breaks and blanks included) or a malformed padding gives an empty string.
std::string base64Decoded(std::string_view base64);

// The 32 lowercase hexadecimal digits of the MD5 digest of the text's UTF-8 bytes up to the first NUL.
std::string md5String(std::string_view text);
