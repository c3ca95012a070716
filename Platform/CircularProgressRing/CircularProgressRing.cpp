#include "CircularProgressRing.h"

#include <algorithm>
#include <cmath>

double CircularProgressRing::filledFraction() const
{
    if (!(m_maxValue > 0) || std::isnan(m_value))
        return 0;
    return std::clamp(m_value / m_maxValue, 0.0, 1.0);
}

std::string CircularProgressRing::snapshotText() const
{
    size_t filled = size_t(std::lround(filledFraction() * double(kSnapshotCells)));
    std::string bar = "(";
    for (size_t i = 0; i < kSnapshotCells; ++i)
        bar += i < filled ? "\u2588" : "\u2591";
    return bar + ") " + std::to_string(int(std::lround(filledFraction() * 100))) + "%";
}
