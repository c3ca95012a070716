#include "NSDateFormatter.h"

#include "NSLocale.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::DateFormat::EStyle icuStyle(NSDateFormatterStyle style)
{
    switch (style) {
    case NSDateFormatterStyle::ShortStyle:
        return icu::DateFormat::kShort;
    case NSDateFormatterStyle::MediumStyle:
        return icu::DateFormat::kMedium;
    case NSDateFormatterStyle::LongStyle:
        return icu::DateFormat::kLong;
    case NSDateFormatterStyle::FullStyle:
        return icu::DateFormat::kFull;
    case NSDateFormatterStyle::NoStyle:
        break;
    }
    return icu::DateFormat::kNone;
}

constexpr double kMillisecondsPerSecond = 1000.0;

}

struct NSDateFormatter::Cache {
    std::unique_ptr<icu::SimpleDateFormat> formatter;
};

NSDateFormatter::NSDateFormatter()
    : m_locale(NSLocale::currentLocale())
    , m_timeZone(NSTimeZone::localTimeZoneName())
{
}

NSDateFormatter::~NSDateFormatter() = default;

void NSDateFormatter::invalidate()
{
    std::lock_guard guard(m_lock);
    m_cache.reset();
}

void NSDateFormatter::setDateFormat(std::string format)
{
    m_dateFormat = std::move(format);
    invalidate();
}

void NSDateFormatter::setDateStyle(NSDateFormatterStyle style)
{
    m_dateStyle = style;
    applyStyles();
}

void NSDateFormatter::setTimeStyle(NSDateFormatterStyle style)
{
    m_timeStyle = style;
    applyStyles();
}

void NSDateFormatter::setLocale(std::shared_ptr<NSLocale> locale)
{
    m_locale = locale ? std::move(locale) : NSLocale::currentLocale();
    // A pattern that came from the styles follows the new locale.
    if (m_dateStyle != NSDateFormatterStyle::NoStyle || m_timeStyle != NSDateFormatterStyle::NoStyle)
        applyStyles();
    else
        invalidate();
}

void NSDateFormatter::setTimeZone(std::string timeZone)
{
    m_timeZone = std::move(timeZone);
    invalidate();
}

void NSDateFormatter::applyStyles()
{
    std::string pattern;
    if (m_dateStyle != NSDateFormatterStyle::NoStyle || m_timeStyle != NSDateFormatterStyle::NoStyle) {
        std::unique_ptr<icu::DateFormat> styled(icu::DateFormat::createDateTimeInstance(
            icuStyle(m_dateStyle), icuStyle(m_timeStyle), icu::Locale(m_locale->localeIdentifier().c_str())));
        if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(styled.get())) {
            icu::UnicodeString text;
            pattern = utf8(simple->toPattern(text));
        }
    }
    setDateFormat(std::move(pattern));
}

NSDateFormatter::Cache* NSDateFormatter::cacheLocked() const
{
    if (!m_cache) {
        UErrorCode status = U_ZERO_ERROR;
        auto formatter = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString::fromUTF8(m_dateFormat), icu::Locale(m_locale->localeIdentifier().c_str()), status);
        if (U_FAILURE(status))
            return nullptr;
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(m_timeZone)));
        formatter->setLenient(false);
        m_cache = std::make_unique<Cache>(Cache { std::move(formatter) });
    }
    return m_cache.get();
}

std::string NSDateFormatter::stringFromDate(double date) const
{
    std::lock_guard guard(m_lock);
    auto* cache = cacheLocked();
    if (!cache)
        return {};
    icu::UnicodeString text;
    cache->formatter->format(date * kMillisecondsPerSecond, text);
    return utf8(text);
}

std::optional<double> NSDateFormatter::dateFromString(std::string_view string) const
{
    std::lock_guard guard(m_lock);
    auto* cache = cacheLocked();
    if (!cache)
        return std::nullopt;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(string.data(), int32_t(string.size())));
    icu::ParsePosition position(0);
    UDate date = cache->formatter->parse(text, position);
    // The platform's formatter takes a text only when all of it is a date.
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length())
        return std::nullopt;
    return date / kMillisecondsPerSecond;
}

std::string NSDateFormatter::dateFormatFromTemplate(std::string_view dateTemplate, const NSLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.localeIdentifier().c_str()), status));
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString pattern = generator->getBestPattern(
        icu::UnicodeString::fromUTF8(icu::StringPiece(dateTemplate.data(), int32_t(dateTemplate.size()))), status);
    if (U_FAILURE(status))
        return {};
    return utf8(pattern);
}
