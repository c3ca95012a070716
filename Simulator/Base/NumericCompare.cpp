/*
 * Walks both strings together. Digit runs are compared as numbers and other bytes one by one as
 * unsigned values; the first difference decides.
 */
#include "NumericCompare.h"

#include <cctype>

namespace platform {

ComparisonResult compareNumerically(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t startA = i, startB = j;
            while (i < a.size() && isDigit(a[i]))
                ++i;
            while (j < b.size() && isDigit(b[j]))
                ++j;
            // Compare the runs by value: skip leading zeros, then longer means larger.
            auto runA = a.substr(startA, i - startA), runB = b.substr(startB, j - startB);
            // Leading zeros are dropped but one digit is kept, so "007" and "7" both become "7"
            // and compare Same; "0" stays "0".
            while (runA.size() > 1 && runA[0] == '0')
                runA.remove_prefix(1);
            while (runB.size() > 1 && runB[0] == '0')
                runB.remove_prefix(1);
            // With zeros gone, the shorter run is smaller: "9" against "10" is Ascending without
            // looking at the digits.
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? ComparisonResult::Ascending : ComparisonResult::Descending;
            if (int order = runA.compare(runB); order != 0)
                return order < 0 ? ComparisonResult::Ascending : ComparisonResult::Descending;
            continue;
        }
        // Bytes compare unsigned, so UTF-8 lead bytes (0x80 and up) order after every ASCII
        // character.
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? ComparisonResult::Ascending
                                                                                       : ComparisonResult::Descending;
        ++i;
        ++j;
    }
    // When all shared parts are equal, the longer string is larger: "10.0" against "10.0.1" is
    // Ascending.
    if (i < a.size())
        return ComparisonResult::Descending;
    if (j < b.size())
        return ComparisonResult::Ascending;
    return ComparisonResult::Same;
}

}
