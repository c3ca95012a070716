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
#include "ValueOrFailure.h"

#include <string>
#include <type_traits>
#include <utility>

namespace platform {

enum class ReadFailure { Missing, Unreadable };

namespace detail {
    struct ReadFailed {
        ReadFailure kind;
        std::string reason;
    };
}

template <typename T> class [[nodiscard]] ReadResult : public ValueOrFailure<T, detail::ReadFailed> {
    using Base = ValueOrFailure<T, detail::ReadFailed>;

public:
    ReadResult(T value)
        : Base(std::move(value))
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

    bool isMissing() const { return !this->has_value() && failure() == ReadFailure::Missing; }
    bool isUnreadable() const { return !this->has_value() && failure() == ReadFailure::Unreadable; }
    ReadFailure failure() const { return this->failed().kind; }

    // A value equal to `other`; a failure equals nothing.
    template <typename U>
    requires(!std::is_same_v<std::decay_t<U>, ReadResult>) friend bool operator==(
        const ReadResult& result, const U& other)
    {
        return result.has_value() && result.value() == other;
    }

private:
    ReadResult(ReadFailure kind, std::string why)
        : Base(detail::ReadFailed { kind, std::move(why) })
    {
    }
};

}
