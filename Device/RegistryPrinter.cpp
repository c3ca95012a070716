#include "RegistryPrinter.h"

#include <CommandLoop/TextWidth.h>

#include <charconv>
#include <cstdio>

namespace device {

namespace {

    // Line breaks and other control characters are escaped: a value must stay on its own line, or it
    // could pass for further properties to a reader that goes line by line; and the tool's output is
    // read in a terminal, so no value may hold a sequence that steers it (a C1 control as well as ESC).
    std::string quoted(const std::string& text)
    {
        std::string result = "\"";
        size_t start = 0;
        for (size_t lineBreak; (lineBreak = text.find('\n', start)) != std::string::npos; start = lineBreak + 1)
            result += platform::terminalSafeText(std::string_view(text).substr(start, lineBreak - start)) + "\\n";
        return result + platform::terminalSafeText(std::string_view(text).substr(start)) + "\"";
    }

    std::string realText(double number)
    {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        return std::string(buffer, result.ptr);
    }

}

std::string registryValueText(const platform::Value& value)
{
    using Type = platform::Value::Type;
    switch (value.type()) {
    case Type::Null:
        return "<null>";
    case Type::Bool:
        return value.boolValue() ? "Yes" : "No";
    case Type::Integer:
        return std::to_string(static_cast<uint64_t>(value.longLongValue()));
    case Type::Real:
        return realText(value.doubleValue());
    case Type::String:
        return quoted(*value.string());
    case Type::Date:
        return realText(value.dateValue());
    case Type::Uid:
        return std::to_string(value.uid()->value);
    case Type::Data: {
        std::string text = "<";
        for (uint8_t byte : *value.data()) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            text += hex;
        }
        return text + ">";
    }
    case Type::Array: {
        std::string text = "(";
        bool first = true;
        for (const auto& item : *value.array()) {
            text += first ? "" : ",";
            text += registryValueText(item);
            first = false;
        }
        return text + ")";
    }
    case Type::Dictionary: {
        std::string text = "{";
        bool first = true;
        for (const auto& [key, item] : *value.dictionary()) {
            text += first ? "" : ",";
            text += quoted(key) + "=" + registryValueText(item);
            first = false;
        }
        return text + "}";
    }
    }
    return {};
}

std::string registryEntryText(const std::string& className, const platform::Value& properties)
{
    std::string text = "+-o " + className + "  <class " + className
        + ", id 0x100000254, registered, matched, active, busy 0 (0 ms), retain 7>\n";
    text += "    | {\n";
    if (const auto* entries = properties.dictionary()) {
        for (const auto& [key, value] : *entries)
            text += "    |   " + quoted(key) + " = " + registryValueText(value) + "\n";
    }
    text += "    | }\n";
    return text;
}

}
