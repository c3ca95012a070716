/*
 * Upper-cases UTF-8 text through ICU: it decodes the text to a UnicodeString, maps case under the
 * current locale's identifier, then encodes the result back to UTF-8.
 */
#include "StringCase.h"

#include "NSLocale.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace platform {

std::string uppercaseString(std::string_view text)
{
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    unicode.toUpper(icu::Locale(NSLocale::currentLocale()->localeIdentifier().c_str()));
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

}
