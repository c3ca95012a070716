#pragma once

// What a reader of a file gives back: the value, or why there is none. "Missing" (nothing at the path)
// and "unreadable" (something is there that is not what we can read) call for different answers: a
// merge starts a fresh file when the old one is missing but leaves an unreadable one alone, because it
// is someone's data. Deciding from one read, instead of asking whether the file exists first, also
// leaves no window for a deletion in between.
//
//     auto history = platform::readDictionary(path);
//     if (history.isMissing()) ...start afresh...
//     else if (!history) ...keep away from it; history.error() says why...
//     else use(*history);

#include "Assert.h"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

enum class ReadFailure { Missing, Unreadable };

template <typename T> class [[nodiscard]] ReadResult {
public:
    ReadResult(T value)
        : m_state(std::move(value))
    {
    }

    static ReadResult missing(std::string why = "no such file")
    {
        return ReadResult(ReadFailure::Missing, std::move(why));
    }
    static ReadResult unreadable(std::string why) { return ReadResult(ReadFailure::Unreadable, std::move(why)); }
    // The same failure for another kind of value.
    template <typename U> static ReadResult failureOf(const ReadResult<U>& other)
    {
        PLATFORM_ASSERT(!other.has_value());
        return ReadResult(other.failure(), other.error());
    }

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }
    bool isMissing() const { return !has_value() && failure() == ReadFailure::Missing; }
    bool isUnreadable() const { return !has_value() && failure() == ReadFailure::Unreadable; }

    ReadFailure failure() const
    {
        PLATFORM_ASSERT(!has_value());
        return std::get<1>(m_state).kind;
    }
    // Why there is no value, for a log line; empty when there is one.
    const std::string& error() const
    {
        static const std::string s_none;
        return has_value() ? s_none : std::get<1>(m_state).why;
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

    // A value equal to `other`; a failure equals nothing.
    template <typename U>
    requires(!std::is_same_v<std::decay_t<U>, ReadResult>) friend bool operator==(
        const ReadResult& result, const U& other)
    {
        return result.has_value() && result.value() == other;
    }

private:
    struct Failure {
        ReadFailure kind;
        std::string why;
    };
    ReadResult(ReadFailure kind, std::string why)
        : m_state(Failure { kind, std::move(why) })
    {
    }
    std::variant<T, Failure> m_state;
};

}
