#pragma once

// One day of the history file, a `HistoryDayRecord`: four texts made without a locale (a point as
// decimal separator, no grouping). The app merges its figures into today's record after its readings,
// the tweak on lock and unlock, and their rules differ on purpose; both merges live side by side in
// HistoryDayRecord.cpp:
//
//                          app                                   tweak
//   full-charge capacity   as the registry gives it              capped at the design capacity
//   `dC` of a new day      "%i" of its whole design capacity     "%.0f" of its design capacity
//   `dC` of a merge        mean in 32-bit integers, truncated    mean in double, rounded
//   without any reading    merges the figures it holds           records nothing
//
// The rest is common: `mC` is the running mean in double, "%.2f"; `cy` the latest cycle count;
// `count` the day's merges by either writer. A count that cannot be one (negative, or at the top of
// its range) counts as none, so no mean divides by zero or overflows; a day without merges takes the
// figures as they are.

#include <Base/Value.h>

#include <cstdint>
#include <optional>

namespace HistoryRecordKey {

inline constexpr char mC[] = "mC"; // running mean of the full-charge capacity in mAh
inline constexpr char dC[] = "dC"; // running mean of the design capacity in mAh, a whole number
inline constexpr char cy[] = "cy"; // cycle count at the latest merge
inline constexpr char count[] = "count"; // merges made that day, by either writer

}

enum class HistoryWriter { App, Tweak };

// A writer's figures as its latest reading left them. The app holds its design capacity as a 32-bit
// integer, the tweak as a double.
struct HistoryFigures {
    double maxCapacity { 0 };
    double designCapacity { 0 };
    int32_t cycleCount { 0 };
};

// Whether `writer` records anything with these figures: the tweak not before its first reading, as
// the file's readers divide by the design capacity and a record of zeros is of no use to them.
bool historyFiguresRecorded(HistoryWriter, const HistoryFigures&);

// Today's record after `writer` merged `figures` into `old` (what the file holds under today's key,
// or nullptr); nullopt when the writer records nothing.
std::optional<platform::Value> mergedHistoryRecord(HistoryWriter, const platform::Value* old, const HistoryFigures&);
