#include "PropertyEdit.h"

#include <Foundation/FileSystem.h>
#include <Foundation/PropertyList.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <regex>

namespace device {

namespace {

    std::string lowercased(std::string_view text)
    {
        std::string result(text);
        std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
        return result;
    }

    std::vector<std::string_view> splitItems(std::string_view list)
    {
        std::vector<std::string_view> items;
        while (!list.empty()) {
            size_t comma = list.find(',');
            items.push_back(list.substr(0, comma));
            if (comma == std::string_view::npos)
                break;
            list.remove_prefix(comma + 1);
        }
        return items;
    }

}

platform::Value typedValue(std::string_view text)
{
    static const std::regex integer(R"([+-]?[0-9]+)");
    static const std::regex real(R"([+-]?([0-9]+\.[0-9]*|\.[0-9]+|[0-9]+)([eE][+-]?[0-9]+)?)");
    std::string word(text);
    if (std::regex_match(word, integer)) {
        int64_t number = 0;
        const char* begin = word.data() + (word.front() == '+' ? 1 : 0);
        auto [end, error] = std::from_chars(begin, word.data() + word.size(), number);
        if (error == std::errc() && end == word.data() + word.size())
            return number;
        // Too large for the registry's 64 bits: kept as the text it is.
        return word;
    }
    if (std::regex_match(word, real))
        return std::strtod(word.c_str(), nullptr);
    std::string lower = lowercased(word);
    if (lower == "true" || lower == "yes")
        return true;
    if (lower == "false" || lower == "no")
        return false;
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
        return word.substr(1, word.size() - 2);
    if (word.size() >= 2 && word.front() == '[' && word.back() == ']') {
        platform::Array items;
        for (auto item : splitItems(std::string_view(word).substr(1, word.size() - 2)))
            items.push_back(typedValue(item));
        return items;
    }
    return word;
}

std::optional<PropertyAssignment> parseAssignment(std::string_view word)
{
    size_t equals = word.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return std::nullopt;
    std::string_view text = word.substr(equals + 1);
    return PropertyAssignment { std::string(word.substr(0, equals)),
        text.empty() ? platform::Value() : typedValue(text) };
}

bool editPropertyList(std::string_view devicePath, const std::vector<std::string>& words, std::string& error)
{
    std::vector<PropertyAssignment> assignments;
    for (const auto& word : words) {
        auto assignment = parseAssignment(word);
        if (!assignment) {
            error = "not a KEY=VALUE assignment: \"" + word + "\"";
            return false;
        }
        assignments.push_back(std::move(*assignment));
    }
    auto path = platform::hostPath(devicePath).string();
    if (!platform::fileExists(devicePath)) {
        error = path + " does not exist (lay the device out with init first)";
        return false;
    }
    auto dictionary = platform::readDictionary(devicePath);
    if (!dictionary) {
        error = path + " is not a readable property-list dictionary; it was left unchanged";
        return false;
    }
    for (auto& assignment : assignments) {
        if (assignment.value.isNull())
            dictionary->remove(assignment.key);
        else
            dictionary->set(assignment.key, std::move(assignment.value));
    }
    if (!platform::writePropertyListAtomically(devicePath, *dictionary)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}
