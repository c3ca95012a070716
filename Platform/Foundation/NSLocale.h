#pragma once

// The device's locale and time zone, from its settings, with the ICU facts the platform derives from
// them (metric system, decimal separator). Every identifier passes one check before ICU sees it: one
// that ICU cannot build becomes the main bundle's development region ("en" without one), logged once.

#include <memory>
#include <optional>
#include <string>

class NSLocale {
public:
    static std::shared_ptr<NSLocale> currentLocale();
    static std::shared_ptr<NSLocale> localeWithLocaleIdentifier(std::string identifier);

    explicit NSLocale(std::string identifier);

    const std::string& localeIdentifier() const { return m_identifier; }
    std::string languageCode() const;
    // NSLocaleUsesMetricSystem: the device setting when one is stored, else the locale's own system.
    bool usesMetricSystem() const;
    std::string decimalSeparator() const;

private:
    std::string m_identifier;
    int m_metricOverride { -1 };
    // Known from the start for the current locale, which is asked for it on every number shown.
    std::optional<std::string> m_separator;
};

class NSTimeZone {
public:
    // The device's time zone (an Olson name such as "Europe/Berlin"); "UTC" when none is set.
    static std::string localTimeZoneName();
};
