#pragma once

// What Expected (Failure.h) and ReadResult (ReadResult.h) share: a value, or the record of why there
// is none, with the accessors of std::expected. `Failed` is the failure's record; its `reason` is the
// text that error() gives.

#include "Assert.h"

#include <string>
#include <utility>
#include <variant>

namespace platform {

template <typename T, typename Failed> class ValueOrFailure {
public:
    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }
    // Why there is no value, in words for a person or a log line; empty when there is one.
    const std::string& error() const
    {
        static const std::string s_none;
        return has_value() ? s_none : failed().reason;
    }

    const T& value() const&
    {
        PLATFORM_ASSERT(has_value());
        return std::get<0>(m_state);
    }
    T& value() &
    {
        PLATFORM_ASSERT(has_value());
        return std::get<0>(m_state);
    }
    T&& value() &&
    {
        PLATFORM_ASSERT(has_value());
        return std::get<0>(std::move(m_state));
    }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    template <typename U> T value_or(U&& fallback) const&
    {
        return has_value() ? std::get<0>(m_state) : T(std::forward<U>(fallback));
    }
    template <typename U> T value_or(U&& fallback) &&
    {
        return has_value() ? std::get<0>(std::move(m_state)) : T(std::forward<U>(fallback));
    }

protected:
    explicit ValueOrFailure(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    explicit ValueOrFailure(Failed failed)
        : m_state(std::in_place_index<1>, std::move(failed))
    {
    }
    const Failed& failed() const
    {
        PLATFORM_ASSERT(!has_value());
        return std::get<1>(m_state);
    }

private:
    std::variant<T, Failed> m_state;
};

}
