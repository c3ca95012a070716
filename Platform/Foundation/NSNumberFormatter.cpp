/*
 * Holds a number style, a fraction-digit limit and a locale, and builds the ICU formatter for them
 * lazily inside stringFromNumber under m_lock. Every setter drops that cached formatter, so the
 * next call rebuilds it from the new settings.
 */
#include "NSNumberFormatter.h"

#include "NSLocale.h"

#include <algorithm>
#include <unicode/numberformatter.h>

struct NSNumberFormatter::Cache {
    icu::number::LocalizedNumberFormatter formatter;
};

NSNumberFormatter::NSNumberFormatter()
    : m_locale(NSLocale::currentLocale())
{
}

NSNumberFormatter::~NSNumberFormatter() = default;

void NSNumberFormatter::invalidate()
{
    std::lock_guard guard(m_lock);
    m_cache.reset();
}

void NSNumberFormatter::setNumberStyle(NSNumberFormatterStyle style)
{
    m_style = style;
    // Until setMaximumFractionDigits is called, choosing a style also resets the default limit: 3
    // for decimal, 0 otherwise.
    if (!m_fractionDigitsSet)
        m_maximumFractionDigits = style == NSNumberFormatterStyle::DecimalStyle ? 3 : 0;
    invalidate();
}

void NSNumberFormatter::setMaximumFractionDigits(long digits)
{
    // Out-of-range limits are clamped: -5 becomes 0, 500 becomes 100.
    m_maximumFractionDigits = std::clamp(digits, 0L, 100L);
    m_fractionDigitsSet = true;
    invalidate();
}

void NSNumberFormatter::setLocale(std::shared_ptr<NSLocale> locale)
{
    // A null locale falls back to the device's current one.
    m_locale = locale ? std::move(locale) : NSLocale::currentLocale();
    invalidate();
}

std::string NSNumberFormatter::stringFromNumber(double number) const
{
    std::lock_guard guard(m_lock);
    if (!m_cache) {
        using namespace icu::number;
        auto formatter
            = NumberFormatter::withLocale(icu::Locale(m_locale->localeIdentifier().c_str()))
                  .precision(Precision::maxFraction(int32_t(m_maximumFractionDigits)))
                  .roundingMode(UNUM_ROUND_HALFEVEN)
                  .grouping(m_style == NSNumberFormatterStyle::DecimalStyle ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF);
        m_cache = std::make_unique<Cache>(Cache { std::move(formatter) });
    }
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = m_cache->formatter.formatDouble(number, status);
    std::string text;
    formatted.toString(status).toUTF8String(text);
    // Any ICU failure yields an empty string rather than partial text.
    return U_SUCCESS(status) ? text : std::string();
}
