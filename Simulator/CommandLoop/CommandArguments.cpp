/*
 * Turns a command's words into checked values: parseDuration reads plain decimal digits with an
 * optional unit letter and bounds the result, and parseInteger reads a whole number within a
 * range. Each returns the value, or a failure that quotes the word as typed. durationText only
 * spells out the limit inside a failure message.
 */
#include "CommandArguments.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

    // "1h 2m 3s" for a number of seconds, for messages.
    std::string durationText(double seconds)
    {
        // Seconds are rounded to whole ones first. Each part takes its quotient and leaves the
        // remainder for the smaller units, so 90 gives "1m" and then "30s".
        long whole = long(std::lround(seconds));
        std::string text;
        auto part = [&](long size, const char* unit) {
            if (whole >= size) {
                text += (text.empty() ? "" : " ") + std::to_string(whole / size) + unit;
                whole %= size;
            }
        };
        part(86400, "d");
        part(3600, "h");
        part(60, "m");
        // Seconds appear only when some remain or nothing else was written, so 0 gives "0s" and
        // 604800 gives "7d".
        if (whole > 0 || text.empty())
            text += (text.empty() ? "" : " ") + std::to_string(whole) + "s";
        return text;
    }

}

Expected<double> parseDuration(const std::string& text, double longest)
{
    double unit = 1;
    std::string number = text;
    if (!number.empty()) {
        switch (number.back()) {
        case 's':
            unit = 1;
            break;
        case 'm':
            unit = 60;
            break;
        case 'h':
            unit = 3600;
            break;
        case 'd':
            unit = 86400;
            break;
        default:
            unit = 0;
        }
        // A last character that is not a unit letter stays in the number, so the digit check below
        // refuses it: "20" is 20 seconds, "2x" fails.
        if (unit != 0)
            number.pop_back();
        else
            unit = 1;
    }
    // Plain decimal digits with at most one point: no signs, exponents, "inf" or "nan".
    bool digits = !number.empty() && number != ".";
    bool point = false;
    // A second point counts as a non-digit, so "1.2.3" fails; "s" alone leaves an empty number and
    // fails too.
    for (char c : number) {
        if (c == '.' && !point)
            point = true;
        else if (c < '0' || c > '9')
            digits = false;
    }
    if (!digits) {
        return failure("\"" + text + "\" is not a duration (seconds, or a number with s, m, h or d)");
    }
    // Only checked digits reach strtod: "1.5h" gives 1.5 × 3600 = 5400 seconds.
    double seconds = std::strtod(number.c_str(), nullptr) * unit;
    // Zero ("0", "0.0s") is refused here.
    if (!(seconds > 0)) {
        return failure("\"" + text + "\" is no time at all");
    }
    // A digit run long enough to overflow to infinity is refused by this bound as well.
    if (seconds > longest) {
        return failure("\"" + text + "\" is longer than " + durationText(longest) + ", the most one command may take");
    }
    return seconds;
}

Expected<long> parseInteger(const std::string& text, long minimum, long maximum)
{
    long value = 0;
    // The leading '+' is skipped because from_chars does not accept one; "+" alone then reads
    // nothing and fails.
    const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
    auto [end, problem] = std::from_chars(begin, text.data() + text.size(), value);
    // The whole text must be consumed, so "12a" fails. A value beyond long's range sets the
    // problem code and fails the same way.
    if (text.empty() || problem != std::errc() || end != text.data() + text.size()) {
        return failure("\"" + text + "\" is not a whole number");
    }
    if (value < minimum || value > maximum) {
        return failure("\"" + text + "\" is not from " + std::to_string(minimum) + " to " + std::to_string(maximum));
    }
    return value;
}

}
