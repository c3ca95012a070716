#include "HistoryDayRecord.h"

#include <Foundation/Format.h>

#include <climits>
#include <cmath>

namespace {

using platform::stringWithFormat;
using platform::Value;

// The merges a record holds so far: none for a missing record, for something that is not a record,
// and for a count that cannot be one.
int32_t mergesSoFar(const Value* old)
{
    if (!old || !old->isDictionary())
        return 0;
    int32_t n = (*old)[HistoryRecordKey::count].intValue();
    return n < 0 || n == INT_MAX ? 0 : n;
}

Value makeRecord(double meanFull, std::string designText, int32_t cycles, int32_t count)
{
    return platform::Dictionary {
        { HistoryRecordKey::mC, stringWithFormat("%.2f", meanFull) },
        { HistoryRecordKey::dC, std::move(designText) },
        { HistoryRecordKey::cy, stringWithFormat("%i", cycles) },
        { HistoryRecordKey::count, stringWithFormat("%i", count) },
    };
}

double meanFullCharge(const Value& old, int32_t n, double full)
{
    return (old[HistoryRecordKey::mC].doubleValue() * n + full) / (n + 1);
}

// The app merges the full-charge capacity as the registry gives it, and keeps the design capacity's
// mean in 32-bit integers, truncated.
Value appRecord(const Value* old, double full, int32_t design, int32_t cycles)
{
    int32_t n = mergesSoFar(old);
    if (n == 0)
        return makeRecord(full, stringWithFormat("%i", design), cycles, 1);
    // Unsigned steps give the 32-bit wrap-around without undefined behaviour.
    uint32_t sum = uint32_t((*old)[HistoryRecordKey::dC].intValue()) * uint32_t(n) + uint32_t(design);
    int32_t meanDesign = int32_t(sum) / (n + 1);
    return makeRecord(meanFullCharge(*old, n, full), stringWithFormat("%.0f", double(meanDesign)), cycles, n + 1);
}

// The tweak never lets the full-charge capacity exceed the design capacity (its reading caps it the
// same way), and takes the design capacity's mean in double, rounded. Only the old sum is a 32-bit
// product.
Value tweakRecord(const Value* old, double full, double design, int32_t cycles)
{
    if (full > design)
        full = design;
    int32_t n = mergesSoFar(old);
    if (n == 0)
        return makeRecord(full, stringWithFormat("%.0f", design), cycles, 1);
    int32_t oldDesignSum = int32_t(uint32_t(n) * uint32_t((*old)[HistoryRecordKey::dC].intValue()));
    double meanDesign = (oldDesignSum + design) / (n + 1);
    return makeRecord(meanFullCharge(*old, n, full), stringWithFormat("%.0f", meanDesign), cycles, n + 1);
}

// The app holds its design capacity as a 32-bit integer, so its figure always fits; a figure that
// does not (only a caller's mistake could give one) is held at the nearest end, and not-a-number is
// none, rather than converted with undefined behaviour.
int32_t wholeDesignCapacity(double design)
{
    if (std::isnan(design))
        return 0;
    if (design <= double(INT32_MIN))
        return INT32_MIN;
    if (design >= double(INT32_MAX))
        return INT32_MAX;
    return int32_t(design);
}

}

bool historyFiguresRecorded(HistoryWriter writer, const HistoryFigures& figures)
{
    // The tweak, not the app, may merge before its first reading: on a lock before SpringBoard has
    // finished launching.
    return writer == HistoryWriter::App || figures.designCapacity > 0;
}

std::optional<platform::Value> mergedHistoryRecord(
    HistoryWriter writer, const platform::Value* old, const HistoryFigures& figures)
{
    if (!historyFiguresRecorded(writer, figures))
        return std::nullopt;
    switch (writer) {
    case HistoryWriter::App:
        return appRecord(old, figures.maxCapacity, wholeDesignCapacity(figures.designCapacity), figures.cycleCount);
    case HistoryWriter::Tweak:
        return tweakRecord(old, figures.maxCapacity, figures.designCapacity, figures.cycleCount);
    }
    return std::nullopt;
}
