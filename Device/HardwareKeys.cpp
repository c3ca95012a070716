/*
 * Holds the key tables of the device's three hardware files, turns command-line text into a value
 * of a key's kind, and runs the further checks some keys carry. valueOfKind parses first; a key's
 * check then sees only a value of the right kind. defaults() nests every dotted key's default into
 * dictionaries through setAtDottedKey. Each table is a function-local static built on the first
 * call, so the pointers hardwareFiles and key() return stay valid for the rest of the run.
 */
#include "HardwareKeys.h"

#include <Base/Json.h>
#include <BatteryCenter/AccessoryStore.h>
#include <SimulatedDevice/DeviceSettings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <regex>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/uloc.h>

namespace device {

namespace {

    // Only ASCII letters change, since each byte goes through std::tolower on its own; booleanOf
    // relies on this to accept "YES" or "Off".
    std::string lowercased(std::string_view text)
    {
        std::string result(text);
        std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
        return result;
    }

    std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

    // Returns nullopt for anything but an optional sign followed by digits, and for a number that
    // does not fit in 64 bits.
    std::optional<int64_t> integerOf(std::string_view text)
    {
        static const std::regex integer(R"([+-]?[0-9]+)");
        std::string word(text);
        if (!std::regex_match(word, integer))
            return std::nullopt;
        int64_t number = 0;
        // std::from_chars refuses a leading '+', so it is skipped here: "+42" is read from "42",
        // while "-42" keeps its sign.
        const char* begin = word.data() + (word.front() == '+' ? 1 : 0);
        auto [end, error] = std::from_chars(begin, word.data() + word.size(), number);
        // A value past the 64-bit range, such as "99999999999999999999", fails here with
        // result_out_of_range.
        if (error != std::errc() || end != word.data() + word.size())
            return std::nullopt;
        return number;
    }

    std::optional<double> numberOf(std::string_view text)
    {
        // The pattern keeps out what std::strtod would otherwise take, such as "nan", "inf" and
        // hexadecimal numbers; it accepts "1.", ".5" and "2e3".
        static const std::regex real(R"([+-]?([0-9]+\.[0-9]*|\.[0-9]+|[0-9]+)([eE][+-]?[0-9]+)?)");
        std::string word(text);
        if (!std::regex_match(word, real))
            return std::nullopt;
        double number = std::strtod(word.c_str(), nullptr);
        // A value that fits the pattern can still overflow: "1e999" comes back infinite and is
        // refused.
        if (!std::isfinite(number))
            return std::nullopt;
        return number;
    }

    std::optional<bool> booleanOf(std::string_view text)
    {
        std::string lower = lowercased(text);
        if (lower == "true" || lower == "yes" || lower == "on" || lower == "1")
            return true;
        if (lower == "false" || lower == "no" || lower == "off" || lower == "0")
            return false;
        return std::nullopt;
    }

    // Quotes are removed only when they are at both ends; a lone '"' or "\"abc" stays as given.
    std::string unquoted(std::string_view text)
    {
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            return std::string(text.substr(1, text.size() - 2));
        return std::string(text);
    }

    // Checks shared by several keys.
    std::optional<std::string> positive(const platform::Value& value)
    {
        // Zero and negative numbers are refused: a screen 0 points wide fails.
        if (value.doubleValue() > 0)
            return std::nullopt;
        return std::string("must be more than 0");
    }

    // Both ends are inclusive: between(0, 6) accepts 0 and 6 and refuses 7, with the message "must
    // be from 0 to 6".
    auto between(int64_t low, int64_t high)
    {
        return [low, high](const platform::Value& value) -> std::optional<std::string> {
            if (value.integerValue() >= low && value.integerValue() <= high)
                return std::nullopt;
            return "must be from " + std::to_string(low) + " to " + std::to_string(high);
        };
    }

    // The choices are copied into the returned check, so the list it was given may go away. A
    // match must be exact, letter case included.
    auto oneOf(std::vector<std::string> choices)
    {
        return [choices](const platform::Value& value) -> std::optional<std::string> {
            if (std::find(choices.begin(), choices.end(), value.stringValue()) != choices.end())
                return std::nullopt;
            std::string list;
            for (auto& choice : choices)
                list += (list.empty() ? "" : ", ") + choice;
            return "must be one of " + list;
        };
    }

    // Compares the text with each locale ICU lists, one by one, so the spelling must be exactly as
    // ICU lists it, such as en_US.
    std::optional<std::string> knownLocale(const platform::Value& value)
    {
        std::string identifier = value.stringValue();
        int32_t count = uloc_countAvailable();
        for (int32_t index = 0; index < count; ++index) {
            if (identifier == uloc_getAvailable(index))
                return std::nullopt;
        }
        return "is not a locale the device knows (such as en_US, de_DE, fr_CA)";
    }

    std::optional<std::string> knownTimeZone(const platform::Value& value)
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString canonical;
        UBool isSystemZone = false;
        // Only whether ICU counts the text as a system zone is used; the canonical ID it finds is
        // thrown away, so the text is stored as typed. A custom offset such as "GMT+5" is not a
        // system zone and is refused.
        icu::TimeZone::getCanonicalID(
            icu::UnicodeString::fromUTF8(value.stringValue()), canonical, isSystemZone, status);
        if (U_SUCCESS(status) && isSystemZone)
            return std::nullopt;
        return "is not a time zone the device knows (such as America/New_York, Europe/Berlin, UTC)";
    }

    std::optional<std::string> systemVersion(const platform::Value& value)
    {
        static const std::regex version(R"([0-9]+(\.[0-9]+){0,2})");
        if (std::regex_match(value.stringValue(), version))
            return std::nullopt;
        return std::string("must be a version such as 13.3 or 12.4.1");
    }

    // An empty list passes. Each entry needs string "type" and "username" fields, and other fields
    // are allowed; the loop stops at the first bad entry.
    std::optional<std::string> accountList(const platform::Value& value)
    {
        bool valid = value.isArray();
        for (size_t index = 0; valid && index < value.count(); ++index) {
            const auto& entry = value[index];
            valid = entry.isDictionary() && entry["type"].isString() && entry["username"].isString();
        }
        if (valid)
            return std::nullopt;
        return std::string(
            "must be a list of accounts such as [{\"type\":\"com.apple.twitter\",\"username\":\"owner\"}]");
    }

    // The value at a dotted key, its dictionaries made where missing.
    void setAtDottedKey(platform::Value& dictionary, std::string_view key, const platform::Value& value)
    {
        // Example: "BatteryData.LifetimeData.MaximumTemperature" recurses with head "BatteryData",
        // then "LifetimeData", and only the last part is set as a plain entry.
        size_t dot = key.find('.');
        if (dot == std::string_view::npos) {
            dictionary.set(std::string(key), value);
            return;
        }
        std::string head(key.substr(0, dot));
        // A head that is missing, or holds something other than a dictionary, is replaced by an
        // empty dictionary. The edited inner dictionary is then set back under its head.
        platform::Value inner = dictionary[head].isDictionary() ? dictionary[head] : platform::Dictionary {};
        setAtDottedKey(inner, key.substr(dot + 1), value);
        dictionary.set(head, std::move(inner));
    }

    // The twelve UICTContentSizeCategory names that the contentSizeCategory key accepts, from XS
    // to AccessibilityXXXL.
    std::vector<std::string> contentSizeCategories()
    {
        std::vector<std::string> names;
        for (const char* size : { "XS", "S", "M", "L", "XL", "XXL", "XXXL", "AccessibilityM", "AccessibilityL",
                 "AccessibilityXL", "AccessibilityXXL", "AccessibilityXXXL" })
            names.push_back(std::string("UICTContentSizeCategory") + size);
        return names;
    }

}

// These names fill the kind column of keyList.
std::string kindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Boolean:
        return "true/false";
    case ValueKind::Integer:
        return "integer";
    case ValueKind::Number:
        return "number";
    case ValueKind::Text:
        return "text";
    case ValueKind::TextList:
        return "[list]";
    case ValueKind::Json:
        return "JSON";
    case ValueKind::Dictionary:
        return "dictionary";
    }
    // Reached only for a value outside the enum's listed cases.
    return "?";
}

// A failure's reason is written to follow the key's name. The Dictionary case always fails,
// because a dictionary is changed only through its dotted entries.
platform::Expected<platform::Value> valueOfKind(ValueKind kind, std::string_view text)
{
    switch (kind) {
    case ValueKind::Boolean:
        if (auto value = booleanOf(text))
            return platform::Value(*value);
        return platform::failure("takes true or false (yes/no, on/off, 1/0), not " + quoted(text));
    case ValueKind::Integer:
        if (auto value = integerOf(text))
            return platform::Value(*value);
        return platform::failure("takes a whole number, not " + quoted(text));
    case ValueKind::Number:
        // A whole number is tried first, so "375" is stored as an integer and only "2.5" or "1e3"
        // as a double.
        if (auto value = integerOf(text))
            return platform::Value(*value);
        if (auto value = numberOf(text))
            return platform::Value(*value);
        return platform::failure("takes a number, not " + quoted(text));
    case ValueKind::Text:
        return platform::Value(unquoted(text));
    case ValueKind::TextList: {
        // The list is split at each comma with no trimming, and each item is unquoted on its own:
        // "[a,\"b\"]" gives a and b, "[a, b]" gives "a" and " b", "[]" gives an empty list, and
        // "[a,]" gives just "a".
        if (text.size() < 2 || text.front() != '[' || text.back() != ']') {
            return platform::failure("takes a list such as [a,b], not " + quoted(text));
        }
        platform::Array items;
        std::string_view list = text.substr(1, text.size() - 2);
        while (!list.empty()) {
            size_t comma = list.find(',');
            items.push_back(unquoted(list.substr(0, comma)));
            if (comma == std::string_view::npos)
                break;
            list.remove_prefix(comma + 1);
        }
        return platform::Value(std::move(items));
    }
    case ValueKind::Json:
        // Valid JSON that is a plain number, string or boolean is refused as well.
        if (auto value = platform::parseJson(text); value && (value->isArray() || value->isDictionary()))
            return *value;
        return platform::failure("takes JSON (an array or an object), not " + quoted(text));
    case ValueKind::Dictionary:
        return platform::failure("is a dictionary: set its entries with KEY.ENTRY=VALUE, or remove it with KEY=");
    }
    return platform::failure("is of no kind known");
}

// Keys with a null default are left out, so a dictionary key appears only through the entries it
// holds. Keys are added in table order.
platform::Value HardwareFile::defaults() const
{
    platform::Value file = platform::Dictionary {};
    for (auto& key : keys) {
        if (!key.defaultValue.isNull())
            setAtDottedKey(file, key.name, key.defaultValue);
    }
    return file;
}

// A linear search for an exact, full name; a dotted entry such as "BatteryData.Voltage" is a key
// of its own.
const HardwareKey* HardwareFile::key(std::string_view name) const
{
    auto it = std::find_if(keys.begin(), keys.end(), [&](const HardwareKey& key) { return key.name == name; });
    return it == keys.end() ? nullptr : &*it;
}

// The name and kind columns are padded to the widest entry plus two spaces. With names up to 11
// characters, "model" gets eight spaces after it.
std::string HardwareFile::keyList() const
{
    size_t nameWidth = 0;
    size_t kindWidth = 0;
    for (auto& key : keys) {
        nameWidth = std::max(nameWidth, key.name.size());
        kindWidth = std::max(kindWidth, kindName(key.kind).size());
    }
    std::string text;
    for (auto& key : keys) {
        std::string kind = kindName(key.kind);
        text += "  " + key.name + std::string(nameWidth - key.name.size() + 2, ' ') + kind
            + std::string(kindWidth - kind.size() + 2, ' ') + key.meaning + "\n";
    }
    return text;
}

// Defaults whose first value is null, such as UpdateTime and the dictionaries, are not written by
// defaults().
const HardwareFile& batteryRegistryFile()
{
    using enum ValueKind;
    // A worn battery, discharging at 57 %.
    static const HardwareFile file { std::string(platform::DeviceSettings::registryPath), "battery",
        {
            { "DesignCapacity", Integer, 2716, "capacity the battery was made for, mAh" },
            { "AppleRawMaxCapacity", Integer, 2444, "full-charge capacity, mAh" },
            { "MaxCapacity", Integer, 100, "full-charge capacity, percent" },
            { "CurrentCapacity", Integer, 57, "charge, percent" },
            { "AppleRawCurrentCapacity", Integer, 1393, "charge, mAh" },
            { "CycleCount", Integer, 412, "charge cycles" },
            { "Temperature", Integer, 2950, "temperature, hundredths of a degree Celsius (2950 is 29.5 °C)" },
            { "Voltage", Integer, 3870, "voltage, mV" },
            { "Amperage", Integer, -345, "current, mA (negative while discharging)" },
            { "InstantAmperage", Integer, -345, "momentary current, mA" },
            { "IsCharging", Boolean, false, "the battery is charging" },
            { "FullyCharged", Boolean, false, "the battery is full" },
            { "ExternalConnected", Boolean, false, "a charger is connected" },
            { "ExternalChargeCapable", Boolean, false, "the charger can charge" },
            { "BatteryInstalled", Boolean, true, "a battery is installed" },
            { "AtCriticalLevel", Boolean, false, "the charge is critically low" },
            { "Serial", Text, "C0183450ABCDEFGH1", "the battery's serial number" },
            { "UpdateTime", Integer, nullptr, "when the controller last updated, seconds since 1970" },
            { "BatteryData", Dictionary, nullptr, "the controller's own data" },
            { "BatteryData.CycleCount", Integer, 412, "charge cycles" },
            { "BatteryData.DesignCapacity", Integer, 2716, "design capacity, mAh" },
            { "BatteryData.StateOfCharge", Integer, 57, "charge, percent" },
            { "BatteryData.Voltage", Integer, 3870, "voltage, mV" },
            { "BatteryData.Qmax", Json, platform::Array { 2502 }, "maximum charge per cell, mAh, as [2502]" },
            { "BatteryData.LifetimeData", Dictionary, nullptr, "temperature extremes" },
            { "BatteryData.LifetimeData.MaximumTemperature", Integer, 446, "tenths of a degree Celsius" },
            { "BatteryData.LifetimeData.MinimumTemperature", Integer, 12, "tenths of a degree Celsius" },
            { "AdapterDetails", Dictionary, nullptr, "the connected charger" },
            { "AdapterDetails.Watts", Integer, 0, "the charger's power, W" },
            { "AdapterDetails.FamilyCode", Integer, 0, "the charger's family code" },
        } };
    return file;
}

// The checks here run after valueOfKind has given a value of the key's kind; keys without a check
// accept any such value.
const HardwareFile& deviceSettingsFile()
{
    using enum ValueKind;
    // A phone on iOS 13.3 in en_US.
    static const HardwareFile file { std::string(platform::DeviceSettings::path), "device",
        {
            { "model", Text, "iPhone10,3", "hardware model identifier, such as iPhone10,3" },
            { "name", Text, "iPhone", "the device's name" },
            { "systemVersion", Text, "13.3", "system version, such as 13.3", systemVersion },
            { "idiom", Text, "phone", "phone, pad or unspecified", oneOf({ "phone", "pad", "unspecified" }) },
            { "screenWidth", Number, 375, "screen width, points", positive },
            { "screenHeight", Number, 667, "screen height, points", positive },
            { "screenScale", Number, 2, "pixels per point", positive },
            { "orientation", Integer, nullptr, "device orientation: 1 portrait ... 6 face down", between(0, 6) },
            { "locale", Text, "en_US", "locale, such as en_US or de_DE", knownLocale },
            { "timeZone", Text, "America/New_York", "time zone, such as America/New_York", knownTimeZone },
            // The owner has set the measurement system to metric, so temperatures show in Celsius.
            { "usesMetricSystem", Boolean, true, "the owner chose the metric system" },
            { "contentSizeCategory", Text, nullptr, "system text size, such as UICTContentSizeCategoryL",
                oneOf(contentSizeCategories()) },
            { "identifierForVendor", Text, "5A4C1E7B-93D2-4F60-8B1A-2C7E9D3F4A15",
                "the app vendor's identifier of the device" },
            { "urlSchemes", TextList, platform::Array {}, "URL schemes of the installed apps, such as [twitter,fb]" },
            { "mailAccount", Boolean, true, "a mail account is set up" },
            { "accounts", Json, platform::Array {},
                "system accounts, as [{\"type\":\"com.apple.twitter\",\"username\":\"owner\"}]", accountList },
            { "accountsAccess", Boolean, nullptr, "the owner grants apps access to the accounts" },
            { "socialStatusCode", Integer, nullptr, "the HTTP status social requests get", between(100, 599) },
            { "network", Boolean, true, "the network is reachable" },
            { "extraTrustedCertificate", Text, nullptr, "a PEM file in the root the HTTP client trusts too" },
            { "adAvailable", Boolean, nullptr, "advertisements can be loaded" },
            { "adKitStarts", Boolean, nullptr, "the advertising kit starts" },
            { "adConsentRequired", Boolean, nullptr, "the advertising kit asks for consent" },
            { "durableWrites", Boolean, nullptr,
                "programs flush every file they write to disk (unset: in a terminal, not in a script)" },
        } };
    return file;
}

// The single default entry is built from the AccessoryStore form of the phone's own battery, so it
// matches what the store reads back.
const HardwareFile& accessoriesFile()
{
    using enum ValueKind;
    // The accessory framework lists the phone's own battery too; nothing else is paired yet.
    static const platform::AccessoryStore::Accessory phone {
        .name = "iPhone", .group = "Internal", .percentCharge = 57, .internal = true, .charging = false
    };
    static const HardwareFile file { std::string(platform::AccessoryStore::path), "accessories",
        {
            { "devices", Json, platform::Array { platform::AccessoryStore::toValue(phone) },
                "the connected accessories, in the order the framework lists them" },
        } };
    return file;
}

// The order is device settings, then the battery registry, then accessories.
std::vector<const HardwareFile*> hardwareFiles()
{
    return { &deviceSettingsFile(), &batteryRegistryFile(), &accessoriesFile() };
}

}
