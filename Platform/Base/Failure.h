#pragma once

// What an action gives back when it can fail with a reason: a parser of a typed word, a command of the
// device tool, a writer of a file. `Outcome` is done or a failure; `Expected<T>` is the value or a
// failure. Both are [[nodiscard]]: a caller handles the failure, or, where silence is right, says so
// at the call with ignoreFailure() and a comment why.
//
//     auto seconds = platform::parseDuration(words[0], kLongest);
//     if (!seconds)
//         return commands.fail("wait: " + seconds.error());
//     advance(*seconds);
//
//     // A cache: the next start rebuilds what this write could not keep.
//     platform::writeFileAtomically(path, bytes).ignoreFailure();
//
// Readers of files return ReadResult (ReadResult.h) instead, which also tells a missing file from an
// unreadable one; a reader's failure becomes one of these with failureOf().

#include "Assert.h"

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

// Why something could not be done, in words for a person or a log line.
struct Failure {
    std::string reason;
};

inline Failure failure(std::string reason) { return Failure { std::move(reason) }; }

class [[nodiscard]] Outcome {
public:
    Outcome() = default;
    Outcome(Failure failure)
        : m_reason(std::move(failure.reason))
        , m_failed(true)
    {
    }
    static Outcome success() { return {}; }

    bool succeeded() const { return !m_failed; }
    explicit operator bool() const { return succeeded(); }
    // Why it failed; empty when it did not.
    const std::string& error() const { return m_reason; }

    // The caller has decided that this failure needs no answer; the call says why in a comment.
    void ignoreFailure() const { }

private:
    std::string m_reason;
    bool m_failed { false };
};

template <typename T> class [[nodiscard]] Expected {
public:
    Expected(T value)
        : m_state(std::move(value))
    {
    }
    Expected(Failure failure)
        : m_state(std::move(failure))
    {
    }
    // Another result's failure, for a value of another kind (a ReadResult's, an Expected's).
    template <typename Result> static Expected failureOf(const Result& other)
    {
        PLATFORM_ASSERT(!other.has_value());
        return Failure { other.error() };
    }

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }
    // Why there is no value; empty when there is one.
    const std::string& error() const
    {
        static const std::string s_none;
        return has_value() ? s_none : std::get<1>(m_state).reason;
    }
    // The failure alone, for an action that goes on to fail with it.
    Outcome outcome() const { return has_value() ? Outcome() : Outcome(std::get<1>(m_state)); }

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

    void ignoreFailure() const { }

    // A value equal to `other`; a failure equals nothing.
    friend bool operator==(const Expected& result, const T& other)
    {
        return result.has_value() && result.value() == other;
    }
    friend bool operator==(const Expected& result, const std::optional<T>& other)
    {
        return result.has_value() && other && result.value() == *other;
    }

private:
    std::variant<T, Failure> m_state;
};

}
