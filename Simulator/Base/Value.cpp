/*
 * Implements the dynamic Value: scanning numbers and truth out of text, converting between the
 * stored kinds, rendering description text, and copy-on-write access to arrays and dictionaries.
 * The variant's alternative index is cast straight to Type, so type() and every switch here rely
 * on the storage list and the enum staying in the same order. Readers such as array(), find and
 * both operator[] forms never copy. set, append and remove go through mutableArray and
 * mutableDictionary, which clone a collection only when another Value still shares it.
 */
#include "Value.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace platform {

namespace {

    // Only ASCII white space counts, whatever the current locale, unlike std::isspace.
    bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

    std::string_view skipSpace(std::string_view s)
    {
        size_t i = 0;
        while (i < s.size() && isSpace(s[i]))
            ++i;
        return s.substr(i);
    }

    // Tries 1 to 17 significant digits and keeps the first that reads back to the same double as
    // the 17-digit text: 0.1 prints as "0.1", not "0.10000000000000001". NaN never compares equal,
    // so it falls through to the 17-digit form.
    std::string formatReal(double d)
    {
        // The platform prints a number object with up to 17 significant digits and no trailing zeros.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17g", d);
        double back = std::strtod(buffer, nullptr);
        for (int precision = 1; precision <= 17; ++precision) {
            char shorter[64];
            std::snprintf(shorter, sizeof shorter, "%.*g", precision, d);
            if (std::strtod(shorter, nullptr) == back)
                return shorter;
        }
        return buffer;
    }

    // Strings made only of these characters are printed bare by quoted; the empty string fails so
    // it prints as "".
    bool isPlainWord(const std::string& s)
    {
        if (s.empty())
            return false;
        for (unsigned char c : s) {
            if (!(std::isalnum(c) || c == '_' || c == '$' || c == '.' || c == '/' || c == ':'))
                return false;
        }
        return true;
    }

    // Only the quote, the backslash and the line feed are escaped; other bytes, control bytes
    // included, are copied as they are. "a b" becomes "a b" in quotes, "a.b" stays bare.
    std::string quoted(const std::string& s)
    {
        if (isPlainWord(s))
            return s;
        std::string out = "\"";
        for (char c : s) {
            if (c == '"' || c == '\\')
                out += '\\';
            if (c == '\n') {
                out += "\\n";
                continue;
            }
            out += c;
        }
        out += '"';
        return out;
    }

    // A depth of -1 marks the top-level call: a top-level string is printed raw, and a top-level
    // collection indents as though at depth 0. Every level below adds four spaces.
    void describe(const Value& value, std::string& out, int depth)
    {
        switch (value.type()) {
        case Value::Type::Null:
            out += "(null)";
            break;
        case Value::Type::Bool:
            out += value.boolValue() ? "1" : "0";
            break;
        case Value::Type::Integer:
        case Value::Type::Real:
            out += value.stringValue();
            break;
        case Value::Type::String:
            out += depth < 0 ? *value.string() : quoted(*value.string());
            break;
        case Value::Type::Data: {
            out += '<';
            const Data& data = *value.data();
            for (size_t i = 0; i < data.size(); ++i) {
                char hex[3];
                // Bytes print as two lower-case hex digits, with a space after each group of four:
                // 01 02 03 04 05 gives "<01020304 05>".
                std::snprintf(hex, sizeof hex, "%02x", data[i]);
                if (i && i % 4 == 0)
                    out += ' ';
                out += hex;
            }
            out += '>';
            break;
        }
        case Value::Type::Date: {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.3f", value.dateValue());
            out += buffer;
            break;
        }
        case Value::Type::Uid: {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "<CFKeyedArchiverUID>{value = %llu}",
                static_cast<unsigned long long>(value.uid()->value));
            out += buffer;
            break;
        }
        case Value::Type::Array: {
            int inner = depth < 0 ? 0 : depth;
            std::string in(size_t(inner + 1) * 4, ' ');
            out += "(\n";
            const Array& array = *value.array();
            for (size_t i = 0; i < array.size(); ++i) {
                out += in;
                describe(array[i], out, inner + 1);
                out += i + 1 < array.size() ? ",\n" : "\n";
            }
            out += std::string(size_t(inner) * 4, ' ') + ")";
            break;
        }
        case Value::Type::Dictionary: {
            int inner = depth < 0 ? 0 : depth;
            std::string in(size_t(inner + 1) * 4, ' ');
            out += "{\n";
            // std::map iterates in key order, so entries always appear sorted by key bytes.
            for (auto& [key, element] : *value.dictionary()) {
                out += in + quoted(key) + " = ";
                describe(element, out, inner + 1);
                out += ";\n";
            }
            out += std::string(size_t(inner) * 4, ' ') + "}";
            break;
        }
        }
    }

    // Reads an optional sign and then decimal digits up to the first other character; "  42abc"
    // gives 42, and text without digits gives 0.
    int64_t longLongValueOfString(std::string_view text)
    {
        std::string_view s = skipSpace(text);
        bool negative = false;
        if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
            negative = s[0] == '-';
            s.remove_prefix(1);
        }
        // Saturates instead of overflowing, as the platform's scanner does.
        uint64_t magnitude = 0;
        bool overflow = false;
        for (char c : s) {
            if (c < '0' || c > '9')
                break;
            // The bound lets the magnitude reach INT64_MAX + 1 so INT64_MIN can be represented.
            // After an overflow the remaining digits are still consumed, but the magnitude no
            // longer changes.
            if (magnitude > (uint64_t(INT64_MAX) + 1 - uint64_t(c - '0')) / 10)
                overflow = true;
            else
                magnitude = magnitude * 10 + uint64_t(c - '0');
        }
        if (negative) {
            if (overflow || magnitude > uint64_t(INT64_MAX) + 1)
                return INT64_MIN;
            // "-9223372036854775808" reaches a magnitude of 2^63, which -int64_t cannot negate, so
            // it maps directly to INT64_MIN.
            return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude);
        }
        if (overflow || magnitude > uint64_t(INT64_MAX))
            return INT64_MAX;
        return int64_t(magnitude);
    }

    // Signs and leading zeros are skipped before the first character decides: "007" and "yes" are
    // true, while "0", "-0", "no" and "" are false.
    bool boolValueOfString(std::string_view text)
    {
        std::string_view s = skipSpace(text);
        if (!s.empty() && (s[0] == '+' || s[0] == '-'))
            s.remove_prefix(1);
        while (!s.empty() && s[0] == '0')
            s.remove_prefix(1);
        if (s.empty())
            return false;
        char c = s[0];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }

}

// Scans at 64 bits and then clamps, so "99999999999" gives INT_MAX instead of wrapping.
int intValueOfString(std::string_view text)
{
    int64_t value = longLongValueOfString(text);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

// std::from_chars rejects a leading '+', so it is stripped here. Text from_chars cannot read at
// all gives 0, and trailing text is ignored: " 3.5x" gives 3.5.
double doubleValueOfString(std::string_view text)
{
    std::string_view s = skipSpace(text);
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    double value = 0;
    auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large becomes an infinity, too small 0 (or the nearest subnormal), as the platform's
        // scanner gives: the C library's own conversion of the same span decides which.
        static const locale_t s_c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        std::string span(s.data(), result.ptr);
        return strtod_l(span.c_str(), nullptr, s_c);
    }
    if (result.ec != std::errc())
        return 0;
    return value;
}

// Collections are held through shared_ptr, so copying a Value shares the array or dictionary until
// one of the copies is mutated.
Value::Value(Array a)
    : m_storage(std::make_shared<Array>(std::move(a)))
{
}

Value::Value(Dictionary d)
    : m_storage(std::make_shared<Dictionary>(std::move(d)))
{
}

const Value& Value::null()
{
    // A single static null Value outlives every caller, so the reference that operator[] returns
    // on a miss never dangles.
    static const Value s_null;
    return s_null;
}

int Value::intValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage) ? 1 : 0;
    case Type::Integer:
        // Narrows without clamping, unlike the Real and String branches.
        return static_cast<int>(std::get<int64_t>(m_storage));
    case Type::Real: {
        double d = std::get<double>(m_storage);
        if (std::isnan(d))
            return 0;
        // Clamps at the ends and otherwise truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        if (d >= 2147483647.0)
            return INT_MAX;
        if (d <= -2147483648.0)
            return INT_MIN;
        return static_cast<int>(d);
    }
    case Type::String:
        return intValueOfString(*string());
    default:
        return 0;
    }
}

int64_t Value::longLongValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage) ? 1 : 0;
    case Type::Integer:
        return std::get<int64_t>(m_storage);
    case Type::Real: {
        double d = std::get<double>(m_storage);
        if (std::isnan(d))
            return 0;
        // INT64_MAX has no exact double; the nearest double is 2^63 itself, hence the >= test
        // against that value.
        if (d >= 9.2233720368547758e18)
            return INT64_MAX;
        if (d <= -9.2233720368547758e18)
            return INT64_MIN;
        return static_cast<int64_t>(d);
    }
    case Type::String:
        return longLongValueOfString(*string());
    default:
        return 0;
    }
}

double Value::doubleValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage) ? 1 : 0;
    case Type::Integer:
        return static_cast<double>(std::get<int64_t>(m_storage));
    case Type::Real:
        return std::get<double>(m_storage);
    case Type::String:
        return doubleValueOfString(*string());
    case Type::Date:
        return std::get<Date>(m_storage).sinceReferenceDate;
    default:
        return 0;
    }
}

bool Value::boolValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage);
    case Type::Integer:
        return std::get<int64_t>(m_storage) != 0;
    case Type::Real:
        return std::get<double>(m_storage) != 0;
    case Type::String:
        return boolValueOfString(*string());
    default:
        return false;
    }
}

std::string Value::stringValue() const
{
    switch (type()) {
    case Type::String:
        return *string();
    case Type::Bool:
        return std::get<bool>(m_storage) ? "1" : "0";
    case Type::Integer:
        return std::to_string(std::get<int64_t>(m_storage));
    case Type::Real:
        // Uses formatReal's shortest-round-trip text, so 1.5 gives "1.5".
        return formatReal(std::get<double>(m_storage));
    default:
        return {};
    }
}

std::string Value::description() const
{
    std::string out;
    describe(*this, out, -1);
    return out;
}

const Array* Value::array() const
{
    auto* p = std::get_if<std::shared_ptr<Array>>(&m_storage);
    return p ? p->get() : nullptr;
}

const Dictionary* Value::dictionary() const
{
    auto* p = std::get_if<std::shared_ptr<Dictionary>>(&m_storage);
    return p ? p->get() : nullptr;
}

double Value::dateValue() const
{
    auto* d = std::get_if<Date>(&m_storage);
    return d ? d->sinceReferenceDate : 0;
}

// A value that is not an array is replaced by an empty one. A shared array is copied first, so
// other Values that held it keep the old contents. The reference returned is valid only until this
// Value changes again.
Array& Value::mutableArray()
{
    auto* p = std::get_if<std::shared_ptr<Array>>(&m_storage);
    if (!p) {
        m_storage = std::make_shared<Array>();
        p = std::get_if<std::shared_ptr<Array>>(&m_storage);
    } else if (p->use_count() > 1) {
        *p = std::make_shared<Array>(**p);
    }
    return **p;
}

Dictionary& Value::mutableDictionary()
{
    auto* p = std::get_if<std::shared_ptr<Dictionary>>(&m_storage);
    if (!p) {
        m_storage = std::make_shared<Dictionary>();
        p = std::get_if<std::shared_ptr<Dictionary>>(&m_storage);
    } else if (p->use_count() > 1) {
        *p = std::make_shared<Dictionary>(**p);
    }
    return **p;
}

const Value* Value::find(std::string_view key) const
{
    const Dictionary* d = dictionary();
    if (!d)
        return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

const Value& Value::operator[](std::string_view key) const
{
    const Value* v = find(key);
    return v ? *v : null();
}

// Turns a non-dictionary value into an empty dictionary before storing, so calling set on a string
// discards the string.
void Value::set(std::string key, Value value) { mutableDictionary()[std::move(key)] = std::move(value); }

void Value::remove(std::string_view key)
{
    // On a non-dictionary this does nothing, where set would replace the value. A shared
    // dictionary is copied even when the key turns out to be absent.
    if (!dictionary())
        return;
    auto& d = mutableDictionary();
    auto it = d.find(key);
    if (it != d.end())
        d.erase(it);
}

const Value& Value::operator[](size_t index) const
{
    const Array* a = array();
    if (!a || index >= a->size())
        return null();
    return (*a)[index];
}

void Value::append(Value value) { mutableArray().push_back(std::move(value)); }

size_t Value::count() const
{
    if (auto* a = array())
        return a->size();
    if (auto* d = dictionary())
        return d->size();
    return 0;
}

// Numbers compare across kinds, so true == 1 and 1 == 1.0. Integers and bools compare as int64 so
// large values stay exact: 9007199254740993 and 9007199254740992 differ here, though they are
// equal as doubles.
bool Value::operator==(const Value& other) const
{
    if (isNumber() && other.isNumber()) {
        if ((isInteger() || isBool()) && (other.isInteger() || other.isBool()))
            return longLongValue() == other.longLongValue();
        return doubleValue() == other.doubleValue();
    }
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Array:
        // Elements are compared with this same operator, so numbers nested inside collections also
        // match across kinds.
        return *array() == *other.array();
    case Type::Dictionary:
        return *dictionary() == *other.dictionary();
    default:
        // Null, strings, data, dates and UIDs compare through the variant, and so by the
        // alternative's own ==.
        return m_storage == other.m_storage;
    }
}

}
