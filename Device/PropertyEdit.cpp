/*
 * Turns KEY=VALUE words into checked edits of one hardware file and writes them in a single atomic
 * write. Every word is parsed, matched to a key the file knows and converted to that key's kind
 * before the file is read, so one bad word leaves the file untouched. assign then applies each
 * edit, walking a dotted key into nested dictionaries.
 */
#include "PropertyEdit.h"

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>

namespace device {

namespace {

    // The value at a dotted key, made (with its dictionaries) where missing.
    void assign(platform::Value& dictionary, std::string_view key, std::optional<platform::Value> value)
    {
        // A dotted key recurses one level per dot: "BatteryData.Voltage" edits "Voltage" inside
        // "BatteryData".
        size_t dot = key.find('.');
        if (dot == std::string_view::npos) {
            if (value)
                dictionary.set(std::string(key), std::move(*value));
            else
                dictionary.remove(key);
            return;
        }
        std::string head(key.substr(0, dot));
        platform::Value inner = dictionary[head];
        // Removing through a missing or non-dictionary head changes nothing; setting through it
        // replaces that value with a new dictionary.
        if (!inner.isDictionary()) {
            if (!value)
                return;
            inner = platform::Dictionary {};
        }
        assign(inner, key.substr(dot + 1), std::move(value));
        // The inner dictionary is set back under its head so the edit reaches the outer one.
        dictionary.set(head, std::move(inner));
    }

}

std::optional<PropertyAssignment> parseAssignment(std::string_view word)
{
    size_t equals = word.find('=');
    // Only the first '=' splits: "a=b=c" gives key a and text "b=c"; "=5" is refused, while
    // "Serial=" is accepted with empty text.
    if (equals == std::string_view::npos || equals == 0)
        return std::nullopt;
    return PropertyAssignment { std::string(word.substr(0, equals)), std::string(word.substr(equals + 1)) };
}

platform::Outcome editHardwareFile(const HardwareFile& file, const std::vector<std::string>& words)
{
    std::vector<std::pair<std::string, std::optional<platform::Value>>> edits;
    for (const auto& word : words) {
        auto assignment = parseAssignment(word);
        if (!assignment)
            return platform::failure("not a KEY=VALUE assignment: \"" + word + "\"");
        const HardwareKey* key = file.key(assignment->key);
        if (!key) {
            std::string keys = file.keyList();
            // Drops the list's final newline so the failure message does not end in a blank line.
            if (!keys.empty() && keys.back() == '\n')
                keys.pop_back();
            return platform::failure(
                "the " + file.command + " has no key \"" + assignment->key + "\"; its keys are:\n" + keys);
        }
        // Empty text is a removal and skips both kind conversion and the key's check.
        if (assignment->text.empty()) {
            edits.emplace_back(key->name, std::nullopt);
            continue;
        }
        auto value = valueOfKind(key->kind, assignment->text);
        if (!value)
            return platform::failure(key->name + " " + value.error());
        if (key->check) {
            if (auto refused = key->check(*value))
                return platform::failure(key->name + " " + *refused + ", not \"" + assignment->text + "\"");
        }
        edits.emplace_back(key->name, std::move(*value));
    }
    auto path = platform::hostPath(file.devicePath).string();
    // Tested apart from the read so a missing file and an unreadable one get different messages.
    if (!platform::fileExists(file.devicePath))
        return platform::failure(path + " does not exist (lay the device out with init first)");
    auto dictionary = platform::readDictionary(file.devicePath);
    if (!dictionary)
        return platform::failure(path + " is not a readable property-list dictionary; it was left unchanged");
    platform::Value edited = std::move(*dictionary);
    // Edits apply in the order of the words, so a later word on the same key wins.
    for (auto& [key, value] : edits)
        assign(edited, key, std::move(value));
    if (!platform::writePropertyListAtomically(file.devicePath, edited))
        return platform::failure("cannot write " + path);
    return {};
}

}
