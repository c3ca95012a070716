#pragma once

// Dates as text through ICU, as the platform's formatter makes them: a pattern ("dd.MM.yyyy") or a
// date and time style, in a locale (with that locale's calendar) and a time zone. A new formatter
// takes the device's locale and time zone. Parsing is strict: "31.02.2019" does not parse.
//
//     NSDateFormatter formatter;
//     formatter.setDateFormat("dd.MM.yyyy");
//     std::string dayKey = formatter.stringFromDate(platform::now());

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class NSLocale;

enum class NSDateFormatterStyle { NoStyle, ShortStyle, MediumStyle, LongStyle, FullStyle };

class NSDateFormatter {
public:
    NSDateFormatter();
    ~NSDateFormatter();
    NSDateFormatter(const NSDateFormatter&) = delete;
    NSDateFormatter& operator=(const NSDateFormatter&) = delete;

    void setDateFormat(std::string);
    // Setting a style replaces the pattern with the locale's pattern for the two styles.
    void setDateStyle(NSDateFormatterStyle);
    void setTimeStyle(NSDateFormatterStyle);

    std::shared_ptr<NSLocale> locale() const { return m_locale; }
    void setLocale(std::shared_ptr<NSLocale>);
    // An Olson name ("Europe/Berlin"); the device's time zone by default.
    const std::string& timeZone() const { return m_timeZone; }
    void setTimeZone(std::string);

    // `date` in seconds since 1970.
    std::string stringFromDate(double date) const;
    // Seconds since 1970, or nullopt when the whole text does not parse strictly.
    std::optional<double> dateFromString(std::string_view) const;

    // The locale's best pattern for a template of fields ("EEEdMMMyyyy" -> "EEE, MMM d, yyyy" in en_US).
    static std::string dateFormatFromTemplate(std::string_view dateTemplate, const NSLocale&);

private:
    struct Cache;
    void applyStyles();
    void invalidate();
    // The ICU formatter, made on first use; m_lock must be held. Null when the settings are unusable.
    Cache* cacheLocked() const;

    std::string m_dateFormat;
    NSDateFormatterStyle m_dateStyle { NSDateFormatterStyle::NoStyle };
    NSDateFormatterStyle m_timeStyle { NSDateFormatterStyle::NoStyle };
    std::shared_ptr<NSLocale> m_locale;
    std::string m_timeZone;

    // The ICU formatter for the settings above, made on first use.
    mutable std::mutex m_lock;
    mutable std::unique_ptr<Cache> m_cache;
};
