/*
 * Splits a time interval into whole counts of the allowed units, largest first, and has ICU's
 * narrow measure format write them in the current locale. Finished texts are kept in a
 * process-wide map keyed by locale, unit bits and values, so a repeated duration skips ICU; the
 * map is emptied whole once it reaches kKeptTexts entries.
 */
#include "NSDateComponentsFormatter.h"

#include "NSLocale.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct UnitSpan {
    NSCalendarUnit unit;
    double seconds;
    icu::MeasureUnit* (*create)(UErrorCode&);
};

// ICU's measure format builds its number formatters afresh at every call, which costs far more than
// the text; the same durations come back reading after reading (the runtimes, the countdown), so the
// texts are kept by locale and parts.
constexpr size_t kKeptTexts = 512;
std::mutex s_textsLock;
std::unordered_map<std::string, std::string>& texts()
{
    // Allocated and never freed, so the map is not destroyed during static destruction at exit.
    static auto* s_texts = new std::unordered_map<std::string, std::string>;
    return *s_texts;
}

// Ordered largest to smallest: the split takes each unit's share in this order, and the last
// allowed entry is the smallest unit.
constexpr UnitSpan kUnits[] = {
    { NSCalendarUnitDay, 86400, icu::MeasureUnit::createDay },
    { NSCalendarUnitHour, 3600, icu::MeasureUnit::createHour },
    { NSCalendarUnitMinute, 60, icu::MeasureUnit::createMinute },
    { NSCalendarUnitSecond, 1, icu::MeasureUnit::createSecond },
};

}

std::optional<std::string> NSDateComponentsFormatter::stringFromTimeInterval(double seconds) const
{
    if (!std::isfinite(seconds))
        return std::nullopt;
    std::vector<const UnitSpan*> allowed;
    for (auto& span : kUnits) {
        if (m_allowedUnits & span.unit)
            allowed.push_back(&span);
    }
    if (allowed.empty())
        return std::nullopt;

    bool negative = seconds < 0;
    double left = std::floor(std::fabs(seconds));
    struct Part {
        const UnitSpan* span;
        double value;
    };
    std::vector<Part> parts;
    for (auto* span : allowed) {
        // Example: 5400 s with hours and minutes gives 1 h, leaving 1800 s, then 30 min, leaving
        // 0.
        double value = std::floor(left / span->seconds);
        left -= value * span->seconds;
        if (value > 0)
            parts.push_back({ span, value });
    }
    if (parts.empty())
        parts.push_back({ allowed.back(), 0 });

    std::string localeIdentifier = NSLocale::currentLocale()->localeIdentifier();
    std::string key = localeIdentifier;
    // For 5400 s in hours and minutes the key is the locale followed by " 32:1.000000
    // 64:30.000000"; the sign enters the key only on the first part, as it does in the text.
    for (size_t i = 0; i < parts.size(); ++i)
        key += " " + std::to_string(parts[i].span->unit) + ":"
            + std::to_string(negative && i == 0 ? -parts[i].value : parts[i].value);
    {
        std::lock_guard guard(s_textsLock);
        if (auto known = texts().find(key); known != texts().end())
            return known->second;
    }

    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(localeIdentifier.c_str());
    icu::MeasureFormat format(locale, UMEASFMT_WIDTH_NARROW, status);
    if (U_FAILURE(status))
        return std::nullopt;
    std::vector<icu::Measure> measures;
    measures.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        // Only the largest unit carries the sign, as a duration before now reads "-1h 5m".
        double value = negative && i == 0 ? -parts[i].value : parts[i].value;
        measures.emplace_back(icu::Formattable(value), parts[i].span->create(status), status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), int32_t(measures.size()), text, position, status);
    if (U_FAILURE(status))
        return std::nullopt;
    std::string out;
    text.toUTF8String(out);
    std::lock_guard guard(s_textsLock);
    // Another thread may have formatted the same key meanwhile; emplace then keeps the text stored
    // first.
    if (texts().size() >= kKeptTexts)
        texts().clear();
    texts().emplace(std::move(key), out);
    return out;
}
