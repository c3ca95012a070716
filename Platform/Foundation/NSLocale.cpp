#include "NSLocale.h"

#include "NSBundle.h"
#include <Base/Utf8.h>
#include <SimulatedDevice/DeviceSettings.h>
#include <SimulatedDevice/SystemLog.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/ulocdata.h>

namespace {

// The one check every locale passes before ICU sees it: the device's locale is a setting the owner may
// edit by hand, and ICU takes an identifier it cannot build (a language of twelve letters or more
// makes a bogus locale) and then crashes in the formatters made from it. Such an identifier is
// replaced by the development region of the main bundle, and said once in the system log.
std::string buildableLocaleIdentifier(std::string identifier)
{
    if (!icu::Locale(identifier.c_str()).isBogus() && identifier.find('\0') == std::string::npos)
        return identifier;
    std::string region = "en";
    if (auto bundle = NSBundle::mainBundle()) {
        const platform::Value& development = bundle->infoDictionary()["CFBundleDevelopmentRegion"];
        if (development.isString() && !icu::Locale(development.stringValue().c_str()).isBogus())
            region = development.stringValue();
    }
    static std::mutex s_lock;
    static auto* s_logged = new std::set<std::string>;
    bool first;
    {
        std::lock_guard guard(s_lock);
        first = s_logged->insert(identifier).second;
    }
    if (first) {
        platform::systemLog(program_invocation_short_name,
            "locale \"" + platform::validUtf8(identifier.substr(0, 64)) + (identifier.size() > 64 ? "..." : "")
                + "\" is not one the platform can build; using the development region \"" + region + "\"");
    }
    return region;
}

}

std::shared_ptr<NSLocale> NSLocale::currentLocale()
{
    // Every number on screen asks for the current locale, and the status bar asks many times a
    // second: the locale is built once and again only when the device's settings may have changed.
    struct Current {
        std::mutex lock;
        std::shared_ptr<NSLocale> locale;
        uint64_t generation { 0 };
    };
    // Never destroyed: a thread that formats while the exit handlers run still finds it.
    static auto* s_current = new Current;
    uint64_t generation = platform::DeviceSettings::generation();
    std::lock_guard guard(s_current->lock);
    if (s_current->locale && s_current->generation == generation)
        return s_current->locale;
    // Taken after the generation: a change in between is seen at the next call.
    platform::Value settings = platform::DeviceSettings::all();
    const platform::Value& identifier = settings["locale"];
    auto locale = std::make_shared<NSLocale>(
        identifier.isString() || identifier.isNumber() ? identifier.stringValue() : std::string("en_US"));
    const platform::Value& metric = settings["usesMetricSystem"];
    if (metric.isNumber())
        locale->m_metricOverride = metric.boolValue() ? 1 : 0;
    locale->m_separator = locale->decimalSeparator();
    s_current->locale = locale;
    s_current->generation = generation;
    return locale;
}

std::shared_ptr<NSLocale> NSLocale::localeWithLocaleIdentifier(std::string identifier)
{
    return std::make_shared<NSLocale>(std::move(identifier));
}

NSLocale::NSLocale(std::string identifier)
    : m_identifier(buildableLocaleIdentifier(std::move(identifier)))
{
}

std::string NSLocale::languageCode() const
{
    icu::Locale locale(m_identifier.c_str());
    return locale.getLanguage();
}

bool NSLocale::usesMetricSystem() const
{
    if (m_metricOverride >= 0)
        return m_metricOverride == 1;
    UErrorCode status = U_ZERO_ERROR;
    UMeasurementSystem system = ulocdata_getMeasurementSystem(m_identifier.c_str(), &status);
    if (U_FAILURE(status))
        return true;
    return system != UMS_US;
}

std::string NSLocale::decimalSeparator() const
{
    if (m_separator)
        return *m_separator;
    // Building ICU's symbols costs tens of microseconds and a locale's separator never changes, so
    // each locale's is looked up once per process.
    static std::mutex s_lock;
    static std::map<std::string, std::string> s_separators;
    {
        std::lock_guard guard(s_lock);
        if (auto it = s_separators.find(m_identifier); it != s_separators.end())
            return it->second;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icu::Locale(m_identifier.c_str()), status);
    if (U_FAILURE(status))
        return ".";
    std::string separator;
    symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(separator);
    std::lock_guard guard(s_lock);
    s_separators.emplace(m_identifier, separator);
    return separator;
}

std::string NSTimeZone::localTimeZoneName() { return platform::DeviceSettings::string("timeZone", "UTC"); }
