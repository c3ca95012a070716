#pragma once

// One day's record of the history file as the app and the tweak write it: the measured and the design
// capacity, the cycle count and how many readings went into it (left out when `count` is null).

#include <Base/Value.h>

inline platform::Value dayRecord(const char* mC, const char* dC, const char* cy, const char* count)
{
    platform::Dictionary entries { { "mC", mC }, { "dC", dC }, { "cy", cy } };
    if (count)
        entries["count"] = count;
    return platform::Value(std::move(entries));
}
