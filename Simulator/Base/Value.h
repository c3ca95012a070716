#pragma once

// The one dynamic value of the platform layer: what a property list, the user defaults, a JSON
// document or a key-value coded property can hold. Its conversions (intValue, doubleValue, boolValue)
// follow the platform's rules for numbers and for strings, so "  42abc" reads as 42 everywhere.
// Arrays and dictionaries are shared until written (copy on write), so passing a large history
// dictionary around by value costs nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class Value;

// The deepest nesting of arrays and dictionaries any reader of files or replies accepts. The
// package's own files nest three or four levels; anything far deeper is hostile or broken, and
// following it would exhaust the stack.
constexpr size_t kMaximumNesting = 128;

using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value, std::less<>>;
using Data = std::vector<uint8_t>;

// A point in time as the platform stores it in property lists: seconds since 2001-01-01 00:00 UTC.
struct Date {
    double sinceReferenceDate { 0 };
    bool operator==(const Date&) const = default;
};

// A keyed archiver's object reference in a binary property list. No code of ours makes one; it is
// kept so that a file rewritten by one of our writers keeps the references someone else stored.
struct Uid {
    uint64_t value { 0 };
    bool operator==(const Uid&) const = default;
};

class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary, Uid };

    Value() = default;
    Value(std::nullptr_t) { }
    Value(bool b)
        : m_storage(b)
    {
    }
    Value(int i)
        : m_storage(int64_t(i))
    {
    }
    Value(long i)
        : m_storage(int64_t(i))
    {
    }
    Value(long long i)
        : m_storage(int64_t(i))
    {
    }
    Value(unsigned i)
        : m_storage(int64_t(i))
    {
    }
    Value(unsigned long i)
        : m_storage(int64_t(i))
    {
    }
    Value(unsigned long long i)
        : m_storage(int64_t(i))
    {
    }
    Value(double d)
        : m_storage(d)
    {
    }
    Value(const char* s)
        : m_storage(std::string(s))
    {
    }
    Value(char* s)
        : Value(static_cast<const char*>(s))
    {
    }
    // Any other pointer would otherwise become a boolean without a word.
    template <typename T> Value(T*) = delete;
    Value(std::string s)
        : m_storage(std::move(s))
    {
    }
    Value(std::string_view s)
        : m_storage(std::string(s))
    {
    }
    Value(Data d)
        : m_storage(std::move(d))
    {
    }
    Value(Date d)
        : m_storage(d)
    {
    }
    Value(Uid u)
        : m_storage(u)
    {
    }
    Value(Array a);
    Value(Dictionary d);

    Type type() const { return static_cast<Type>(m_storage.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isBool() || isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // The platform's conversions. Numbers convert as C casts do; strings are scanned from the start,
    // skipping leading white space, and stop at the first character that does not fit. Everything
    // else gives 0 / false.
    int intValue() const;
    int64_t longLongValue() const;
    int64_t integerValue() const { return longLongValue(); }
    double doubleValue() const;
    float floatValue() const { return static_cast<float>(doubleValue()); }
    bool boolValue() const;

    // The text of a string; a number's decimal text; an empty string for anything else.
    std::string stringValue() const;
    // The platform's "%@" text of the value (old-style property list layout for collections,
    // "(null)" for null).
    std::string description() const;

    const std::string* string() const { return std::get_if<std::string>(&m_storage); }
    const Data* data() const { return std::get_if<Data>(&m_storage); }
    const Array* array() const;
    const Dictionary* dictionary() const;
    double dateValue() const; // seconds since the reference date; 0 when not a date
    const Uid* uid() const { return std::get_if<Uid>(&m_storage); }

    // Mutable access; a null value becomes an empty dictionary first. Any other type is replaced.
    Dictionary& mutableDictionary();

    // Dictionary access. A missing key, or a value that is not a dictionary, gives null.
    const Value& operator[](std::string_view key) const;
    const Value* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    void set(std::string key, Value value);
    void remove(std::string_view key);

    // Array access. Out of range gives null.
    const Value& operator[](size_t index) const;
    void append(Value value);

    // Elements of an array or entries of a dictionary; 0 for anything else.
    size_t count() const;

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    static const Value& null();

private:
    // The array to append to; a null value becomes an empty array first. Any other type is replaced.
    Array& mutableArray();

    using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, Data, Date, std::shared_ptr<Array>,
        std::shared_ptr<Dictionary>, Uid>;
    Storage m_storage;
};

// The platform's scanners for numbers in text, shared by Value and by code that reads text directly.
int intValueOfString(std::string_view);
double doubleValueOfString(std::string_view);

}
