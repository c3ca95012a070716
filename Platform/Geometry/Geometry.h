/*
 * Plain value types for points, sizes, rectangles and edge insets, each compared field by field
 * with the defaulted equality. The rectangle derives its width, height and bottom edge from its
 * origin and size. The Make helpers build these values by aggregate initialisation, and the Zero
 * constants are default-constructed, so every field is zero.
 */
#pragma once

// Points, sizes, rectangles and insets in points, as the platform's geometry types.

#include <limits>

struct CGPoint {
    double x { 0 };
    double y { 0 };
    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    double width { 0 };
    double height { 0 };
    bool operator==(const CGSize&) const = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect&) const = default;

    double width() const { return size.width; }
    double height() const { return size.height; }
    double maxY() const { return origin.y + size.height; }
    // A size of 0 or below on either side makes the rectangle empty, so 10 by 0 is empty; a NaN
    // side compares false both ways and counts as not empty.
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
};

struct UIEdgeInsets {
    double top { 0 };
    double left { 0 };
    double bottom { 0 };
    double right { 0 };
    bool operator==(const UIEdgeInsets&) const = default;
};

inline CGRect CGRectMake(double x, double y, double width, double height) { return { { x, y }, { width, height } }; }
inline CGSize CGSizeMake(double width, double height) { return { width, height }; }
inline UIEdgeInsets UIEdgeInsetsMake(double top, double left, double bottom, double right)
{
    return { top, left, bottom, right };
}
inline constexpr CGRect CGRectZero {};
inline constexpr CGSize CGSizeZero {};
inline constexpr UIEdgeInsets UIEdgeInsetsZero {};
// The smallest positive value: a header or footer of this height does not show.
inline constexpr double CGFLOAT_MIN = std::numeric_limits<double>::min();
// The largest finite double, not infinity.
inline constexpr double CGFLOAT_MAX = std::numeric_limits<double>::max();
