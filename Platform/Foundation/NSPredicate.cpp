/*
 * Compiles the pattern once in the constructor with ICU, mapping the two option bits to ICU flags,
 * and keeps the compiled form only on success. evaluateWithObject converts the UTF-8 text and
 * builds a fresh matcher for each call.
 */
#include "NSPredicate.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

struct NSPredicate::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

std::shared_ptr<NSPredicate> NSPredicate::predicateWithMatchesFormat(std::string pattern, unsigned options)
{
    return std::make_shared<NSPredicate>(std::move(pattern), options);
}

NSPredicate::NSPredicate(std::string pattern, unsigned options)
    : m_pattern(std::move(pattern))
    , m_options(options)
{
    uint32_t flags = 0;
    if (options & NSRegularExpressionCaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & NSRegularExpressionDotMatchesLineSeparators)
        flags |= UREGEX_DOTALL;
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(icu::StringPiece(m_pattern.data(), int32_t(m_pattern.size()))), flags, where,
        status));
    // On a compile error m_compiled stays null, which isValid reports and which makes every
    // evaluation false.
    if (U_SUCCESS(status) && compiled)
        m_compiled = std::make_unique<Compiled>(Compiled { std::move(compiled) });
}

NSPredicate::~NSPredicate() = default;

bool NSPredicate::evaluateWithObject(std::string_view text) const
{
    if (!m_compiled)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString subject = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->pattern->matcher(subject, status));
    if (U_FAILURE(status) || !matcher)
        return false;
    // matches() needs the whole subject to match, unlike a search: with "^a" the text "ab" is
    // false.
    bool matches = matcher->matches(status);
    return U_SUCCESS(status) && matches;
}
