#pragma once

// What a message carries in and out: a plain value (number, string, dictionary, ...), an object, a
// list of objects (the platform's array of objects), or a raw C pointer (SpringBoard's status-bar data). Every method
// implementation takes its arguments as a list of these and returns one, so a hook function can forward whatever it
// received.

#include <Base/Value.h>

#include <concepts>
#include <memory>
#include <utility>
#include <vector>

struct objc_object;
using id = std::shared_ptr<objc_object>;

namespace platform {

class MessageValue {
public:
    MessageValue() = default;
    MessageValue(std::nullptr_t) { }
    template <typename T>
    requires std::constructible_from<Value, T&&> &&(
        !std::is_pointer_v<std::decay_t<T>> || std::is_same_v<std::decay_t<T>, const char*>)MessageValue(T&& value)
        : m_value(std::forward<T>(value))
    {
    }
    MessageValue(id object)
        : m_object(std::move(object))
    {
    }
    template <typename T>
    requires std::derived_from<T, objc_object> MessageValue(std::shared_ptr<T> object)
        : m_object(std::move(object))
    {
    }
    MessageValue(void* pointer)
        : m_pointer(pointer)
    {
    }
    MessageValue(std::vector<id> objects)
        : m_objects(std::move(objects))
        , m_isObjectList(true)
    {
    }

    const Value& value() const { return m_value; }
    const id& object() const { return m_object; }
    void* pointer() const { return m_pointer; }
    // The objects of a list; empty for anything that is not one.
    const std::vector<id>& objects() const& { return m_objects; }
    // Taken from a message's result, so that looping over a send's list keeps the list alive.
    std::vector<id> objects() && { return std::move(m_objects); }

    bool isNil() const { return m_value.isNull() && !m_object && !m_pointer && !m_isObjectList; }
    int intValue() const { return m_value.intValue(); }
    double doubleValue() const { return m_value.doubleValue(); }
    bool boolValue() const { return m_value.boolValue(); }

private:
    Value m_value;
    id m_object;
    void* m_pointer { nullptr };
    std::vector<id> m_objects;
    bool m_isObjectList { false };
};

using MessageArguments = std::vector<MessageValue>;

}
