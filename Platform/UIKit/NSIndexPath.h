#pragma once

#include <compare>

// A section and a row of a table. Where the platform allows "no index path", use std::optional.

struct NSIndexPath {
    long section { 0 };
    long row { 0 };

    static NSIndexPath indexPathForRow(long row, long section) { return { section, row }; }
    bool operator==(const NSIndexPath&) const = default;
    auto operator<=>(const NSIndexPath&) const = default;
};
