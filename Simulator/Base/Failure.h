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
#include "ValueOrFailure.h"

#include <optional>
#include <string>
#include <utility>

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

template <typename T> class [[nodiscard]] Expected : public ValueOrFailure<T, Failure> {
public:
    Expected(T value)
        : ValueOrFailure<T, Failure>(std::move(value))
    {
    }
    Expected(Failure failure)
        : ValueOrFailure<T, Failure>(std::move(failure))
    {
    }
    // Another result's failure, for a value of another kind (a ReadResult's, an Expected's).
    template <typename Result> static Expected failureOf(const Result& other)
    {
        PLATFORM_ASSERT(!other.has_value());
        return Failure { other.error() };
    }

    // The failure alone, for an action that goes on to fail with it.
    Outcome outcome() const { return this->has_value() ? Outcome() : Outcome(this->failed()); }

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
};

}
