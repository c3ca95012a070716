/*
 * Converts between Value and property-list bytes. Reading tries the fast XML parser first and
 * falls back to libplist, which also reads binary lists. Writing tries the fast XML writer;
 * otherwise it builds a libplist node tree with toNode and has libplist print it as XML. fromNode
 * and toNode recurse through arrays and dictionaries, and every string or buffer libplist hands
 * back is released with free.
 */
#include "PropertyList.h"

#include "FileSystem.h"
#include "XmlPropertyList.h"

#include <cstdlib>
#include <plist/plist.h>

namespace platform {

namespace {

    // Node types that have no case here become an empty Value.
    Value fromNode(plist_t node)
    {
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // libplist keeps every integer unsigned; negative numbers come back through the cast.
            return Value(static_cast<long long>(static_cast<int64_t>(u)));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING: {
            char* s = nullptr;
            plist_get_string_val(node, &s);
            Value v(std::string(s ? s : ""));
            // libplist hands back its own copy of the string, so that copy is freed once the Value
            // holds the text.
            std::free(s);
            return v;
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            Data data(reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + length);
            std::free(bytes);
            return Value(std::move(data));
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // Seconds and microseconds combine into one number: sec 10 and usec 500000 give 10.5.
            return Value(Date { double(sec) + double(usec) / 1e6 });
        }
        case PLIST_ARRAY: {
            Array array;
            uint32_t n = plist_array_get_size(node);
            array.reserve(n);
            for (uint32_t i = 0; i < n; ++i)
                array.push_back(fromNode(plist_array_get_item(node, i)));
            return Value(std::move(array));
        }
        case PLIST_DICT: {
            Dictionary dictionary;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                // A null item marks the end of the iteration.
                if (!item) {
                    std::free(key);
                    break;
                }
                dictionary.emplace(std::string(key ? key : ""), fromNode(item));
                std::free(key);
            }
            std::free(it);
            return Value(std::move(dictionary));
        }
        default:
            return Value();
        }
    }

    plist_t toNode(const Value& value)
    {
        switch (value.type()) {
        case Value::Type::Null:
            // A property list has no null, so null is written as an empty string and reads back as
            // "".
            return plist_new_string("");
        case Value::Type::Bool:
            return plist_new_bool(value.boolValue());
        case Value::Type::Integer:
            // Negative integers travel through the unsigned cast: -1 is stored as
            // 18446744073709551615, and fromNode turns it back into -1.
            return plist_new_uint(static_cast<uint64_t>(value.longLongValue()));
        case Value::Type::Real:
            return plist_new_real(value.doubleValue());
        case Value::Type::String:
            return plist_new_string(value.string()->c_str());
        case Value::Type::Data: {
            const Data& d = *value.data();
            return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
        }
        case Value::Type::Date: {
            double t = value.dateValue();
            // Truncation splits the time, so 10.5 becomes sec 10 and usec 500000.
            auto sec = static_cast<int32_t>(t);
            auto usec = static_cast<int32_t>((t - sec) * 1e6);
            return plist_new_date(sec, usec);
        }
        case Value::Type::Array: {
            plist_t array = plist_new_array();
            for (auto& element : *value.array())
                plist_array_append_item(array, toNode(element));
            return array;
        }
        case Value::Type::Dictionary: {
            plist_t dict = plist_new_dict();
            for (auto& [key, element] : *value.dictionary())
                plist_dict_set_item(dict, key.c_str(), toNode(element));
            return dict;
        }
        }
        return plist_new_string("");
    }

}

std::optional<Value> propertyListFromBytes(std::string_view bytes)
{
    // The length must fit the uint32_t parameter of plist_from_memory, and empty input is not a
    // property list.
    if (bytes.empty() || bytes.size() > UINT32_MAX)
        return std::nullopt;
    // The fast parser answers only documents it fully understands; anything else, binary included,
    // goes to libplist.
    if (auto value = fastParseXmlPropertyList(bytes))
        return value;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    // libplist leaves root null when the bytes do not parse.
    if (!root)
        return std::nullopt;
    Value value = fromNode(root);
    plist_free(root);
    return value;
}

std::string propertyListXml(const Value& value)
{
    if (auto text = fastXmlPropertyList(value))
        return std::move(*text);
    plist_t root = toNode(value);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // The returned length bounds the copy, and a null buffer gives an empty string.
    std::string text(xml ? xml : "", length);
    std::free(xml);
    plist_free(root);
    return text;
}

std::optional<Value> readPropertyList(std::string_view devicePath)
{
    auto bytes = readFile(devicePath);
    // A file that cannot be read gives nullopt before any parsing is attempted.
    if (!bytes)
        return std::nullopt;
    return propertyListFromBytes(*bytes);
}

std::optional<Value> readDictionary(std::string_view devicePath)
{
    auto value = readPropertyList(devicePath);
    if (!value || !value->isDictionary())
        return std::nullopt;
    return value;
}

bool writePropertyListAtomically(std::string_view devicePath, const Value& value)
{
    // The whole value becomes one XML string, followed by a single atomic file write.
    return writeFileAtomically(devicePath, propertyListXml(value));
}

}
