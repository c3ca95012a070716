#pragma once

// Numbers as text for the screen and for exported files, through ICU as the platform's formatter makes
// them: a style (the decimal style groups thousands and uses the locale's separators), a limit on the
// fraction digits, rounding half to even, in a locale. A new formatter takes the device's locale. The
// ICU formatter behind it is made once per settings and reused, so one formatter serves a whole list.
//
//     NSNumberFormatter formatter;
//     formatter.setNumberStyle(NSNumberFormatterStyle::DecimalStyle);
//     formatter.setMaximumFractionDigits(2);
//     formatter.stringFromNumber(12.5); // "12,5" in de_DE

#include <memory>
#include <mutex>
#include <string>

class NSLocale;

enum class NSNumberFormatterStyle { NoStyle, DecimalStyle };

class NSNumberFormatter {
public:
    NSNumberFormatter();
    ~NSNumberFormatter();
    NSNumberFormatter(const NSNumberFormatter&) = delete;
    NSNumberFormatter& operator=(const NSNumberFormatter&) = delete;

    void setNumberStyle(NSNumberFormatterStyle);
    void setMaximumFractionDigits(long);
    std::shared_ptr<NSLocale> locale() const { return m_locale; }
    void setLocale(std::shared_ptr<NSLocale>);

    // Infinities and not-a-number come out as the locale writes them ("∞", "NaN").
    std::string stringFromNumber(double) const;

private:
    struct Cache;
    void invalidate();

    NSNumberFormatterStyle m_style { NSNumberFormatterStyle::NoStyle };
    // The platform's default: none for the plain style, three for the decimal style until set.
    long m_maximumFractionDigits { 0 };
    bool m_fractionDigitsSet { false };
    std::shared_ptr<NSLocale> m_locale;

    mutable std::mutex m_lock;
    mutable std::unique_ptr<Cache> m_cache;
};
