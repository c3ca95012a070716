#include "NSDateComponentsFormatter.h"

#include "NSLocale.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <cmath>
#include <vector>

namespace {

struct UnitSpan {
    NSCalendarUnit unit;
    double seconds;
    icu::MeasureUnit* (*create)(UErrorCode&);
};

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
        double value = std::floor(left / span->seconds);
        left -= value * span->seconds;
        if (value > 0)
            parts.push_back({ span, value });
    }
    if (parts.empty())
        parts.push_back({ allowed.back(), 0 });

    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(NSLocale::currentLocale()->localeIdentifier().c_str());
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
    return out;
}
