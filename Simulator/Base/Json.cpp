#include "Json.h"

#include "Utf8.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace {

    Value fromJson(const nlohmann::json& j)
    {
        switch (j.type()) {
        case nlohmann::json::value_t::boolean:
            return Value(j.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return Value(j.get<long long>());
        case nlohmann::json::value_t::number_unsigned:
            return Value(j.get<unsigned long long>());
        case nlohmann::json::value_t::number_float:
            return Value(j.get<double>());
        case nlohmann::json::value_t::string:
            return Value(j.get<std::string>());
        case nlohmann::json::value_t::array: {
            Array array;
            for (auto& element : j)
                array.push_back(fromJson(element));
            return Value(std::move(array));
        }
        case nlohmann::json::value_t::object: {
            Dictionary dictionary;
            for (auto& [key, element] : j.items())
                dictionary.emplace(key, fromJson(element));
            return Value(std::move(dictionary));
        }
        default:
            return Value();
        }
    }

    nlohmann::json toJsonNode(const Value& value)
    {
        switch (value.type()) {
        case Value::Type::Bool:
            return value.boolValue();
        case Value::Type::Integer:
            return value.longLongValue();
        case Value::Type::Real:
            return value.doubleValue();
        case Value::Type::String:
            return *value.string();
        case Value::Type::Date:
            return value.dateValue();
        case Value::Type::Uid:
            return value.uid()->value;
        case Value::Type::Array: {
            auto array = nlohmann::json::array();
            for (auto& element : *value.array())
                array.push_back(toJsonNode(element));
            return array;
        }
        case Value::Type::Dictionary: {
            auto object = nlohmann::json::object();
            for (auto& [key, element] : *value.dictionary())
                object[key] = toJsonNode(element);
            return object;
        }
        default:
            return nullptr;
        }
    }

}

namespace {

    // Whether no array or object in the text is nested deeper than a reader should follow: the
    // conversion into values recurses once per level.
    bool nestingWithinLimit(std::string_view text)
    {
        size_t depth = 0;
        bool inString = false;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                if (++depth > kMaximumNesting)
                    return false;
            } else if ((c == ']' || c == '}') && depth > 0) {
                --depth;
            }
        }
        return true;
    }

}

std::optional<Value> parseJson(std::string_view text)
{
    if (!nestingWithinLimit(text))
        return std::nullopt;
    auto j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded())
        return std::nullopt;
    return fromJson(j);
}

std::string toJson(const Value& value, int indent)
{
    // Text that is not UTF-8 (a Latin-1 name from an old file, say) cannot be thrown back at the
    // caller: each bad byte becomes U+FFFD, as the platform's decoders do.
    std::string json = toJsonNode(value).dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    // DEL and the C1 controls, which JSON lets stand in a string, are escaped as well: a document
    // shown in a terminal then carries no control of the terminal's. Outside strings JSON has none.
    return rewriteCharacters(json, [](std::string& out, uint32_t c) {
        if (c < 0x7F || c >= 0xA0)
            return false;
        appendUnicodeEscape(out, c);
        return true;
    });
}

}
