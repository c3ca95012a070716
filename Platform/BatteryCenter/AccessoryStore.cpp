/*
 * Converts accessories between typed text, property-list entries and the accessories file.
 * setField parses one typed value into an Accessory, toValue and fromValue map it to and from one
 * dictionary of the "devices" array, and read and write load or replace the whole file at `path`.
 */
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

    // Case does not matter: "YES" gives true and "0" gives false, while "maybe" or empty text
    // gives nullopt, so the caller can quote the bad value.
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

Outcome setField(Accessory& accessory, std::string_view field, std::string_view text)
{
    // Only the name must be non-empty; an empty group is accepted. On any failure the accessory is
    // left unchanged.
    if (field == "name" || field == "group") {
        if (field == "name" && text.empty()) {
            return failure("name: an accessory needs a name");
        }
        (field == "name" ? accessory.name : accessory.group) = std::string(text);
        return {};
    }
    if (field == "percentCharge") {
        long long percent = 0;
        // from_chars skips no spaces and takes no '+', and the end check refuses trailing text:
        // "85" passes, while " 85", "+85", "85%", "101" and "-1" fail.
        auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), percent);
        if (result != std::errc() || end != text.data() + text.size() || percent < 0 || percent > 100) {
            return failure("percentCharge: \"" + std::string(text) + "\" is not a whole number from 0 to 100");
        }
        accessory.percentCharge = percent;
        return {};
    }
    if (field == "internal" || field == "charging") {
        auto value = booleanOf(text);
        if (!value) {
            return failure(std::string(field) + ": \"" + std::string(text) + "\" is not yes or no");
        }
        (field == "internal" ? accessory.internal : accessory.charging) = *value;
        return {};
    }
    return failure(
        "unknown field \"" + std::string(field) + "\" (fields: name, group, percentCharge, internal, charging)");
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

Expected<Accessory> fromValue(const Value& entry)
{
    if (!entry.isDictionary()) {
        return failure("an entry is not a dictionary");
    }
    const Value& name = entry["name"];
    if (!name.isString() || name.string()->empty()) {
        return failure("an entry has no name");
    }
    Accessory accessory;
    accessory.name = *name.string();
    // With no "group" the group is the name, so an entry with only a name reads as that name in
    // both fields, 100 percent, neither internal nor charging.
    accessory.group = accessory.name;
    if (auto* group = entry.find("group")) {
        if (!group->isString()) {
            return failure(accessory.name + ": group is not text");
        }
        accessory.group = *group->string();
    }
    if (auto* percent = entry.find("percentCharge")) {
        if (!percent->isInteger()) {
            return failure(accessory.name + ": percentCharge is not a whole number");
        }
        accessory.percentCharge = percent->longLongValue();
    }
    // Each pair holds a key and the address of the field it fills, so one check serves both flags;
    // a missing key keeps false.
    for (auto [key, slot] : { std::pair { "internal", &accessory.internal }, { "charging", &accessory.charging } }) {
        if (auto* flag = entry.find(key)) {
            if (!flag->isBool()) {
                return failure(accessory.name + ": " + key + " is not a boolean");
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
    // No file means no devices and is not unreadable. Any other read failure, or a root without a
    // "devices" array, sets unreadable with no devices.
    if (root.isMissing())
        return listing;
    const Value* devices = root ? root->find("devices") : nullptr;
    if (!devices || !devices->isArray()) {
        listing.unreadable = true;
        return listing;
    }
    // A bad entry is left out with its reason, and the good entries keep their order.
    for (const auto& entry : *devices->array()) {
        if (auto accessory = fromValue(entry))
            listing.devices.push_back(std::move(*accessory));
        else
            listing.problems.push_back(accessory.error());
    }
    return listing;
}

// Replaces the whole file with the given list, so an edit reads, changes and writes back every
// device.
Outcome write(const std::vector<Accessory>& accessories)
{
    Array devices;
    for (const auto& accessory : accessories)
        devices.push_back(toValue(accessory));
    return writePropertyListAtomically(path, Dictionary { { "devices", std::move(devices) } });
}

}
