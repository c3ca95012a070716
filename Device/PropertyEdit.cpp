#include "PropertyEdit.h"

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>

namespace device {

namespace {

    // The value at a dotted key, made (with its dictionaries) where missing.
    void assign(platform::Value& dictionary, std::string_view key, std::optional<platform::Value> value)
    {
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
        if (!inner.isDictionary()) {
            if (!value)
                return;
            inner = platform::Dictionary {};
        }
        assign(inner, key.substr(dot + 1), std::move(value));
        dictionary.set(head, std::move(inner));
    }

}

std::optional<PropertyAssignment> parseAssignment(std::string_view word)
{
    size_t equals = word.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return std::nullopt;
    return PropertyAssignment { std::string(word.substr(0, equals)), std::string(word.substr(equals + 1)) };
}

bool editHardwareFile(const HardwareFile& file, const std::vector<std::string>& words, std::string& error)
{
    std::vector<std::pair<std::string, std::optional<platform::Value>>> edits;
    for (const auto& word : words) {
        auto assignment = parseAssignment(word);
        if (!assignment) {
            error = "not a KEY=VALUE assignment: \"" + word + "\"";
            return false;
        }
        const HardwareKey* key = file.key(assignment->key);
        if (!key) {
            error = "the " + file.command + " has no key \"" + assignment->key + "\"; its keys are:\n" + file.keyList();
            if (!error.empty() && error.back() == '\n')
                error.pop_back();
            return false;
        }
        if (assignment->text.empty()) {
            edits.emplace_back(key->name, std::nullopt);
            continue;
        }
        std::string why;
        auto value = valueOfKind(key->kind, assignment->text, why);
        if (value && key->check) {
            if (auto refused = key->check(*value)) {
                value.reset();
                why = *refused + ", not \"" + assignment->text + "\"";
            }
        }
        if (!value) {
            error = key->name + " " + why;
            return false;
        }
        edits.emplace_back(key->name, std::move(value));
    }
    auto path = platform::hostPath(file.devicePath).string();
    if (!platform::fileExists(file.devicePath)) {
        error = path + " does not exist (lay the device out with init first)";
        return false;
    }
    auto dictionary = platform::readDictionary(file.devicePath);
    if (!dictionary) {
        error = path + " is not a readable property-list dictionary; it was left unchanged";
        return false;
    }
    platform::Value edited = std::move(*dictionary);
    for (auto& [key, value] : edits)
        assign(edited, key, std::move(value));
    if (!platform::writePropertyListAtomically(file.devicePath, edited)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}
