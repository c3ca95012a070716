#include "NSDateFormatter.h"

#include "NSLocale.h"

#include <map>
#include <mutex>
#include <optional>

#include <unicode/basictz.h>
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numsys.h>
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

// The history's day keys are parsed by the thousand on every reload, and ICU's parser takes
// microseconds a key. In a Gregorian calendar with Western digits a well-formed "dd.MM.yyyy" has one
// answer: the local midnight of that day, resolved against the time zone exactly as ICU's calendar
// resolves it. Anything this does not recognise goes to ICU, which stays the authority.
constexpr char kDayKeyPattern[] = "dd.MM.yyyy";

bool isGregorianLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInGregorianMonth(int year, int month)
{
    static constexpr int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isGregorianLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to a date of the Gregorian calendar.
int64_t daysSinceEpoch(int year, int month, int day)
{
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}

struct NSDateFormatter::Cache {
    std::unique_ptr<icu::SimpleDateFormat> formatter;
    // Set when day keys may take the quick way: the pattern is "dd.MM.yyyy", the calendar Gregorian,
    // the digits Western and the zone one whose local times can be resolved.
    const icu::BasicTimeZone* dayKeyZone { nullptr };

    std::optional<double> parseDayKey(std::string_view) const;
};

std::optional<double> NSDateFormatter::Cache::parseDayKey(std::string_view text) const
{
    if (text.size() != 10 || text[2] != '.' || text[5] != '.')
        return std::nullopt;
    auto number = [&](size_t start, size_t length) -> int {
        int value = 0;
        for (size_t i = start; i < start + length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    int day = number(0, 2), month = number(3, 2), year = number(6, 4);
    // Years before the calendar's Julian cutover and other odd dates are left to ICU.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > daysInGregorianMonth(year, month))
        return std::nullopt;
    double wall = double(daysSinceEpoch(year, month, day)) * 86400000.0;
    // As ICU's calendar does: a local time that occurs twice is the later one, one that a change of
    // offset skips is resolved with the offset before the change; a strict calendar then refuses the
    // skipped time, which ICU is left to do.
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0, dst = 0;
    dayKeyZone->getOffsetFromLocal(wall, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_LATTER, raw, dst, status);
    if (U_FAILURE(status))
        return std::nullopt;
    double date = wall - double(raw + dst);
    int32_t checkRaw = 0, checkDst = 0;
    dayKeyZone->getOffset(date, false, checkRaw, checkDst, status);
    if (U_FAILURE(status) || checkRaw + checkDst != raw + dst)
        return std::nullopt;
    return date;
}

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

namespace {

// Making an ICU date formatter reads the locale's calendar, symbols and digits from ICU's data, which
// costs far more than a copy of one: the app makes a formatter for every day key it writes, a reading
// every 20 s. So the first formatter of each pattern, locale and zone is kept and later ones copy it.
struct FormatterPrototype {
    std::unique_ptr<icu::SimpleDateFormat> formatter;
    // Day keys may take the quick way (see Cache): the calendar is Gregorian and the digits Western.
    bool dayKeysQuickly { false };
};

constexpr size_t kKeptPrototypes = 64;
std::mutex s_prototypesLock;
std::map<std::string, FormatterPrototype>& prototypes()
{
    static auto* s_prototypes = new std::map<std::string, FormatterPrototype>;
    return *s_prototypes;
}

std::optional<FormatterPrototype> makePrototype(
    const std::string& pattern, const std::string& localeIdentifier, const std::string& timeZone)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(localeIdentifier.c_str());
    auto formatter = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), locale, status);
    if (U_FAILURE(status))
        return std::nullopt;
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    formatter->setLenient(false);
    bool dayKeysQuickly = false;
    if (pattern == kDayKeyPattern) {
        auto* calendar = formatter->getCalendar();
        std::unique_ptr<icu::NumberingSystem> digits(icu::NumberingSystem::createInstance(locale, status));
        dayKeysQuickly = calendar && std::string_view(calendar->getType()) == "gregorian" && U_SUCCESS(status) && digits
            && std::string_view(digits->getName()) == "latn";
    }
    return FormatterPrototype { std::move(formatter), dayKeysQuickly };
}

}

NSDateFormatter::Cache* NSDateFormatter::cacheLocked() const
{
    if (!m_cache) {
        std::string localeIdentifier = m_locale->localeIdentifier();
        std::string key = m_dateFormat + '\0' + localeIdentifier + '\0' + m_timeZone;
        std::unique_ptr<icu::SimpleDateFormat> formatter;
        bool dayKeysQuickly = false;
        {
            std::lock_guard guard(s_prototypesLock);
            auto kept = prototypes().find(key);
            if (kept == prototypes().end()) {
                auto made = makePrototype(m_dateFormat, localeIdentifier, m_timeZone);
                if (!made)
                    return nullptr;
                if (prototypes().size() >= kKeptPrototypes)
                    prototypes().clear();
                kept = prototypes().emplace(std::move(key), std::move(*made)).first;
            }
            formatter.reset(kept->second.formatter->clone());
            dayKeysQuickly = kept->second.dayKeysQuickly;
        }
        if (!formatter)
            return nullptr;
        m_cache = std::make_unique<Cache>(Cache { std::move(formatter) });
        if (dayKeysQuickly)
            m_cache->dayKeyZone = dynamic_cast<const icu::BasicTimeZone*>(&m_cache->formatter->getTimeZone());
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
    if (cache->dayKeyZone) {
        if (auto date = cache->parseDayKey(string))
            return *date / kMillisecondsPerSecond;
    }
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
