#pragma once

// Texts compared as the platform's localizedCaseInsensitiveCompare: by the current locale's
// collation, letter case ignored, accents not. Digits are compared one by one, as text: "10" orders
// before "9". A list sorts fastest through the order's sort keys, byte strings that compare as their
// texts do:
//
//     platform::LocalizedCaseInsensitiveOrder order;
//     std::sort(keys.begin(), keys.end(), [&](auto& a, auto& b) { return order.compare(a, b) < 0; });

#include <Base/NumericCompare.h>

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class LocalizedCaseInsensitiveOrder {
public:
    // The device's current locale.
    LocalizedCaseInsensitiveOrder();
    explicit LocalizedCaseInsensitiveOrder(const std::string& localeIdentifier);
    ~LocalizedCaseInsensitiveOrder();
    LocalizedCaseInsensitiveOrder(const LocalizedCaseInsensitiveOrder&) = delete;
    LocalizedCaseInsensitiveOrder& operator=(const LocalizedCaseInsensitiveOrder&) = delete;

    ComparisonResult compare(std::string_view a, std::string_view b) const;
    // Keys whose byte order (std::string's <) is the texts' order; equal keys for texts that compare Same.
    std::string sortKey(std::string_view) const;

private:
    struct Collation;
    std::unique_ptr<Collation> m_collation;
};

ComparisonResult localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

}
