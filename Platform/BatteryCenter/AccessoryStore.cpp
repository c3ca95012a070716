#include "AccessoryStore.h"

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace platform::AccessoryStore {

namespace {

    std::string lowercase(std::string_view text)
    {
        std::string lower(text);
        std::transform(
            lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return lower;
    }

    std::optional<bool> booleanOf(std::string_view text)
    {
        std::string lower = lowercase(text);
        if (lower == "yes" || lower == "true" || lower == "1")
            return true;
        if (lower == "no" || lower == "false" || lower == "0")
            return false;
        return std::nullopt;
    }

}

const std::vector<std::string>& fieldNames()
{
    static const std::vector<std::string> s_names { "name", "group", "percentCharge", "internal", "charging" };
    return s_names;
}

bool setField(Accessory& accessory, std::string_view field, std::string_view text, std::string& error)
{
    if (field == "name" || field == "group") {
        if (field == "name" && text.empty()) {
            error = "name: an accessory needs a name";
            return false;
        }
        (field == "name" ? accessory.name : accessory.group) = std::string(text);
        return true;
    }
    if (field == "percentCharge") {
        long long percent = 0;
        auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), percent);
        if (result != std::errc() || end != text.data() + text.size() || percent < 0 || percent > 100) {
            error = "percentCharge: \"" + std::string(text) + "\" is not a whole number from 0 to 100";
            return false;
        }
        accessory.percentCharge = percent;
        return true;
    }
    if (field == "internal" || field == "charging") {
        auto value = booleanOf(text);
        if (!value) {
            error = std::string(field) + ": \"" + std::string(text) + "\" is not yes or no";
            return false;
        }
        (field == "internal" ? accessory.internal : accessory.charging) = *value;
        return true;
    }
    error = "unknown field \"" + std::string(field) + "\" (fields: name, group, percentCharge, internal, charging)";
    return false;
}

Value toValue(const Accessory& accessory)
{
    return Dictionary {
        { "name", accessory.name },
        { "group", accessory.group },
        { "percentCharge", accessory.percentCharge },
        { "internal", accessory.internal },
        { "charging", accessory.charging },
    };
}

std::optional<Accessory> fromValue(const Value& entry, std::string& error)
{
    if (!entry.isDictionary()) {
        error = "an entry is not a dictionary";
        return std::nullopt;
    }
    const Value& name = entry["name"];
    if (!name.isString() || name.string()->empty()) {
        error = "an entry has no name";
        return std::nullopt;
    }
    Accessory accessory;
    accessory.name = *name.string();
    accessory.group = accessory.name;
    if (auto* group = entry.find("group")) {
        if (!group->isString()) {
            error = accessory.name + ": group is not text";
            return std::nullopt;
        }
        accessory.group = *group->string();
    }
    if (auto* percent = entry.find("percentCharge")) {
        if (!percent->isInteger()) {
            error = accessory.name + ": percentCharge is not a whole number";
            return std::nullopt;
        }
        accessory.percentCharge = percent->longLongValue();
    }
    for (auto [key, slot] : { std::pair { "internal", &accessory.internal }, { "charging", &accessory.charging } }) {
        if (auto* flag = entry.find(key)) {
            if (!flag->isBool()) {
                error = accessory.name + ": " + key + " is not a boolean";
                return std::nullopt;
            }
            *slot = flag->boolValue();
        }
    }
    return accessory;
}

Listing read()
{
    Listing listing;
    auto root = readDictionary(path);
    if (root.isMissing())
        return listing;
    const Value* devices = root ? root->find("devices") : nullptr;
    if (!devices || !devices->isArray()) {
        listing.unreadable = true;
        return listing;
    }
    for (const auto& entry : *devices->array()) {
        std::string problem;
        if (auto accessory = fromValue(entry, problem))
            listing.devices.push_back(std::move(*accessory));
        else
            listing.problems.push_back(std::move(problem));
    }
    return listing;
}

bool write(const std::vector<Accessory>& accessories)
{
    Array devices;
    for (const auto& accessory : accessories)
        devices.push_back(toValue(accessory));
    return writePropertyListAtomically(path, Dictionary { { "devices", std::move(devices) } });
}

}
