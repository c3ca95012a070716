/*
 * Wraps an ICU collator, made once per order for a locale identifier and kept behind the private
 * Collation struct, and answers both comparisons and sort keys from it. The constructor falls back
 * to ICU's root locale when the named one fails; should no collator exist at all, compare and
 * sortKey both fall back to plain byte order, so they still agree with each other.
 */
#include "LocalizedCompare.h"

#include "NSLocale.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

namespace platform {

struct LocalizedCaseInsensitiveOrder::Collation {
    std::unique_ptr<icu::Collator> collator;
};

LocalizedCaseInsensitiveOrder::LocalizedCaseInsensitiveOrder()
    : LocalizedCaseInsensitiveOrder(NSLocale::currentLocale()->localeIdentifier())
{
}

LocalizedCaseInsensitiveOrder::LocalizedCaseInsensitiveOrder(const std::string& localeIdentifier)
    : m_collation(std::make_unique<Collation>())
{
    UErrorCode status = U_ZERO_ERROR;
    m_collation->collator.reset(icu::Collator::createInstance(icu::Locale(localeIdentifier.c_str()), status));
    if (U_FAILURE(status) || !m_collation->collator) {
        // Reset first, since ICU calls do nothing when handed a status that already holds a
        // failure.
        status = U_ZERO_ERROR;
        m_collation->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Letter case is the third level of a collation; comparing up to the second ignores it and
    // still tells accents apart, as the platform's case-insensitive comparison does.
    if (m_collation->collator)
        m_collation->collator->setStrength(icu::Collator::SECONDARY);
}

LocalizedCaseInsensitiveOrder::~LocalizedCaseInsensitiveOrder() = default;

ComparisonResult LocalizedCaseInsensitiveOrder::compare(std::string_view a, std::string_view b) const
{
    if (!m_collation->collator)
        return a < b ? ComparisonResult::Ascending : a == b ? ComparisonResult::Same : ComparisonResult::Descending;
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = m_collation->collator->compareUTF8(
        icu::StringPiece(a.data(), int32_t(a.size())), icu::StringPiece(b.data(), int32_t(b.size())), status);
    return result == UCOL_LESS ? ComparisonResult::Ascending
        : result == UCOL_EQUAL ? ComparisonResult::Same
                               : ComparisonResult::Descending;
}

std::string LocalizedCaseInsensitiveOrder::sortKey(std::string_view text) const
{
    if (!m_collation->collator)
        return std::string(text);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    uint8_t buffer[128];
    // getSortKey returns the full length including a terminating zero byte, even when that is more
    // than the buffer holds; a 20-byte key returns 21 and is taken straight from the buffer.
    int32_t length = m_collation->collator->getSortKey(unicode, buffer, int32_t(sizeof buffer));
    if (length <= int32_t(sizeof buffer))
        return std::string(reinterpret_cast<const char*>(buffer), size_t(length > 0 ? length - 1 : 0));
    // A longer key is asked for a second time, into a string sized exactly to it.
    std::string key(size_t(length), '\0');
    m_collation->collator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()), length);
    // The key ends with a zero byte that only terminates it.
    key.pop_back();
    return key;
}

ComparisonResult localizedCaseInsensitiveCompare(std::string_view a, std::string_view b)
{
    // Builds and discards a collator on every call; code comparing many texts keeps one order
    // instead.
    return LocalizedCaseInsensitiveOrder().compare(a, b);
}

}
