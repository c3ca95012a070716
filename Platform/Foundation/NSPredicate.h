#pragma once

// A "SELF MATCHES pattern" predicate: true when the whole text, not just a part of it, matches the
// regular expression (ICU's syntax, as the platform's). A pattern ICU cannot compile matches nothing.
// By default "." stops at line breaks, as on the platform; DotMatchesLineSeparators lets it take them.
//
//     auto sixOrMore = NSPredicate::predicateWithMatchesFormat("^.{6,}$");
//     sixOrMore->evaluateWithObject("hello!");   // true
//     sixOrMore->evaluateWithObject("hello");    // false

#include <memory>
#include <string>
#include <string_view>

enum NSRegularExpressionOptions : unsigned {
    NSRegularExpressionCaseInsensitive = 1 << 0,
    NSRegularExpressionDotMatchesLineSeparators = 1 << 3,
};

class NSPredicate {
public:
    static std::shared_ptr<NSPredicate> predicateWithMatchesFormat(std::string pattern, unsigned options = 0);

    explicit NSPredicate(std::string pattern, unsigned options);
    ~NSPredicate();
    NSPredicate(const NSPredicate&) = delete;
    NSPredicate& operator=(const NSPredicate&) = delete;

    const std::string& pattern() const { return m_pattern; }
    unsigned options() const { return m_options; }
    bool isValid() const { return m_compiled != nullptr; }
    // Whether the whole text (UTF-8) matches.
    bool evaluateWithObject(std::string_view text) const;

private:
    std::string m_pattern;
    unsigned m_options { 0 };
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
};
