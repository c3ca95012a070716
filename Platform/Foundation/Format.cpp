/*
 * Provides printf-style formatting into std::string. There are two localising variants, and both
 * put the current locale's decimal separator into formatted floating-point numbers only.
 * localizedStringWithFormat walks the format and hands each conversion to snprintf on its own,
 * taking its argument by type. localizedStringWithNumbers fills only floating conversions from a
 * list of doubles, supporting "N$" positions, and copies every other conversion as written.
 * localizeDecimalSeparator does the separator swap for both.
 */
#include "Format.h"

#include "NSLocale.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace platform {

namespace {

    std::string vformat(const char* format, va_list args)
    {
        // The first vsnprintf consumes the list, so it works on a copy and keeps args intact for
        // the second pass.
        va_list copy;
        va_copy(copy, args);
        char small[256];
        int length = std::vsnprintf(small, sizeof small, format, copy);
        va_end(copy);
        if (length < 0)
            return {};
        if (size_t(length) < sizeof small)
            return std::string(small, size_t(length));
        // The length excludes the terminator: 300 characters need a 301-byte buffer.
        std::vector<char> large(size_t(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, args);
        return std::string(large.data(), size_t(length));
    }

}

std::string stringWithFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return text;
}

std::string localizedStringWithFormat(const char* format, ...)
{
    // Format each floating conversion on its own so that only its decimal point is localised and
    // literal points of the format stay as they are.
    std::string separator = NSLocale::currentLocale()->decimalSeparator();
    va_list args;
    va_start(args, format);
    std::string out;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        // Flags, width and precision characters are skipped over here; they stay in
        // conversionText, which snprintf then interprets.
        while (*p && std::string_view("-+ #0123456789.*").find(*p) != std::string_view::npos)
            ++p;
        std::string lengthModifier;
        while (*p && std::string_view("hlLqjzt").find(*p) != std::string_view::npos)
            lengthModifier += *p++;
        char conversion = *p ? *p++ : '\0';
        std::string conversionText(start, p);
        char buffer[512];
        switch (conversion) {
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            // Only an "L" modifier takes a long double; a float argument is already promoted to
            // double by the variadic call.
            if (lengthModifier == "L")
                std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, long double));
            else
                std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, double));
            out += localizeDecimalSeparator(buffer, separator);
            break;
        }
        case 's':
            std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, const char*));
            out += buffer;
            break;
        case 'c':
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            // Length modifiers choose the argument width read from the list; "h", "hh" and 'c'
            // arguments arrive promoted to int.
            if (lengthModifier == "ll" || lengthModifier == "q" || lengthModifier == "j")
                std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, long long));
            else if (lengthModifier == "l" || lengthModifier == "z" || lengthModifier == "t")
                std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, long));
            else
                std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, int));
            out += buffer;
            break;
        case 'p':
            std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, void*));
            out += buffer;
            break;
        // An unknown conversion is copied as written and takes no argument, so later arguments
        // stay aligned.
        default:
            out += conversionText;
            break;
        }
    }
    va_end(args);
    return out;
}

std::string localizedStringWithNumbers(std::string_view format, std::initializer_list<double> values)
{
    std::vector<double> numbers(values);
    std::string separator = NSLocale::currentLocale()->decimalSeparator();
    auto digits = [&](size_t& i) {
        size_t start = i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            ++i;
        return format.substr(start, i - start);
    };
    std::string out;
    size_t next = 0;
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        size_t start = i++;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // An argument position "N$" comes first when there is one.
        std::optional<size_t> position;
        size_t afterDigits = i;
        auto number = digits(afterDigits);
        if (!number.empty() && afterDigits < format.size() && format[afterDigits] == '$') {
            // Positions count from 1: "%2$.1f" reads numbers[1].
            position = size_t(std::strtoul(std::string(number).c_str(), nullptr, 10));
            i = afterDigits + 1;
        }
        std::string directive = "%";
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            directive += format[i++];
        std::string_view width = digits(i);
        // A width of more than three digits is dropped, and a precision is cut to its first two
        // digits, before either goes into the directive.
        if (width.size() > 3)
            width = {};
        directive += width;
        if (i < format.size() && format[i] == '.') {
            ++i;
            std::string_view precision = digits(i);
            directive += "." + std::string(precision.substr(0, 2));
        }
        // An "l" modifier is skipped, since every number is passed as a double.
        if (i < format.size() && format[i] == 'l')
            ++i;
        char conversion = i < format.size() ? format[i] : '\0';
        bool floating = conversion && std::string_view("fFeEgG").find(conversion) != std::string_view::npos;
        size_t index = position ? *position - 1 : next;
        // Non-floating conversions, position 0 and indexes past the list are all copied raw; the
        // conversion letter then follows as ordinary text.
        if (!floating || (position && *position == 0) || index >= numbers.size()) {
            // Not ours to fill: the text of the conversion shows as written.
            out += format.substr(start, i - start);
            continue;
        }
        ++i;
        // Positional conversions do not advance the sequential counter, so "%2$f %f" fills
        // numbers[1] and then numbers[0].
        if (!position)
            ++next;
        directive += conversion;
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, directive.c_str(), numbers[index]);
        out += localizeDecimalSeparator(buffer, separator);
    }
    return out;
}

std::string localizeDecimalSeparator(const std::string& text, const std::string& separator)
{
    if (separator == ".")
        return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        bool digitBefore = i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9';
        bool digitAfter = i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9';
        // Only a point beside a digit is replaced: with "," as the separator, "3.14" becomes
        // "3,14", while "inf" or a lone "." stays as it is.
        if (text[i] == '.' && (digitBefore || digitAfter))
            out += separator;
        else
            out += text[i];
    }
    return out;
}

}
