#pragma once

// A colour as layers take it: red, green, blue and alpha in the device RGB space (0...1). A value
// here; UIColor hands one out as its CGColor.

#include <string>

struct CGColorRef {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
    double alpha { 0 };

    bool operator==(const CGColorRef&) const = default;
    // "#rrggbb" (and "@aa" for alpha below 1), for snapshots and logs.
    std::string hexString() const;
};
