#pragma once

// Readable, stable names for the cases of a parameterised test, made of the case's own parts:
//
//     INSTANTIATE_TEST_SUITE_P(Versions, NumericCompareTest, ::testing::Values(...),
//         [](const auto& info) { return testing_support::testName(info.param.left, "vs", info.param.right); });
//
// gives "9_3_5_vs_10_0". Letters and digits stay, a minus becomes "Minus", anything else "_"
// (GoogleTest allows nothing else in a name); numbers are written as short as they read.

#include <cctype>
#include <cstdio>
#include <string>
#include <type_traits>

namespace testing_support {

inline std::string namePart(const std::string& text)
{
    std::string name;
    for (unsigned char c : text) {
        if (std::isalnum(c))
            name += char(c);
        else if (c == '-')
            name += "Minus";
        else if (name.empty() || name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    while (!name.empty() && name.front() == '_')
        name.erase(name.begin());
    return name.empty() ? "Empty" : name;
}

inline std::string namePart(const char* text) { return namePart(std::string(text ? text : "Null")); }

template <typename Number>
requires std::is_arithmetic_v<Number>
inline std::string namePart(Number number)
{
    if constexpr (std::is_same_v<Number, bool>) {
        return number ? "Yes" : "No";
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "%g", double(number));
        return namePart(std::string(text));
    }
}

template <typename... Parts> std::string testName(const Parts&... parts)
{
    std::string name;
    ((name += (name.empty() ? "" : "_") + namePart(parts)), ...);
    return name;
}

}
