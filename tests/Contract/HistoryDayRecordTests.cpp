#include "DayRecord.h"
#include "Support/ValuePrinting.h"

#include <HistoryDayRecord.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>

namespace {

using platform::Value;

struct MergeCase {
    const char* name;
    std::optional<Value> old; // what the file holds under today's key
    HistoryFigures figures;
    std::optional<Value> app;
    std::optional<Value> tweak;
};

class HistoryMerges : public ::testing::TestWithParam<MergeCase> { };

TEST_P(HistoryMerges, BothWritersOverTheSameCases)
{
    const auto& test = GetParam();
    const Value* old = test.old ? &*test.old : nullptr;
    EXPECT_EQ(mergedHistoryRecord(HistoryWriter::App, old, test.figures), test.app);
    EXPECT_EQ(mergedHistoryRecord(HistoryWriter::Tweak, old, test.figures), test.tweak);
}

INSTANTIATE_TEST_SUITE_P(Records, HistoryMerges,
    ::testing::Values(MergeCase { "NewDay", std::nullopt, { 2695.5, 2716, 412 },
                          dayRecord("2695.50", "2716", "412", "1"), dayRecord("2695.50", "2716", "412", "1") },
        // The app prints its whole design capacity, the tweak rounds its own.
        MergeCase { "NewDayWithFractionalDesign", std::nullopt, { 2650.5, 2716.7, 312 },
            dayRecord("2650.50", "2716", "312", "1"), dayRecord("2650.50", "2717", "312", "1") },
        // 8149 / 3 = 2716.33 either way.
        MergeCase { "IntoCountTwo", dayRecord("2700.00", "2716", "400", "2"), { 2691, 2717, 412 },
            dayRecord("2697.00", "2716", "412", "3"), dayRecord("2697.00", "2716", "412", "3") },
        // 10861 / 4 = 2715.25 either way.
        MergeCase { "IntoCountThree", dayRecord("2600.00", "2715", "300", "3"), { 2700, 2716, 312 },
            dayRecord("2625.00", "2715", "312", "4"), dayRecord("2625.00", "2715", "312", "4") },
        // 8147 / 3 = 2715.67: the app truncates, the tweak rounds.
        MergeCase { "DesignMeanAboveAHalf", dayRecord("2700.00", "2715", "400", "2"), { 2700, 2717, 412 },
            dayRecord("2700.00", "2715", "412", "3"), dayRecord("2700.00", "2716", "412", "3") },
        // The tweak never records a full-charge capacity above the design capacity.
        MergeCase { "NewDayFullAboveDesign", std::nullopt, { 2800, 2716, 412 },
            dayRecord("2800.00", "2716", "412", "1"), dayRecord("2716.00", "2716", "412", "1") },
        MergeCase { "MergeFullAboveDesign", dayRecord("2700.00", "2716", "400", "1"), { 2800, 2716, 412 },
            dayRecord("2750.00", "2716", "412", "2"), dayRecord("2708.00", "2716", "412", "2") },
        // Before its first reading the tweak has no figures, and a record of zeros helps no reader.
        MergeCase { "NoFiguresYet", std::nullopt, { 0, 0, 0 }, dayRecord("0.00", "0", "0", "1"), std::nullopt },
        MergeCase { "NoFiguresYetIntoADay", dayRecord("2700.00", "2716", "400", "2"), { 0, 0, 0 },
            dayRecord("1800.00", "1810", "0", "3"), std::nullopt },
        // Records that hold no merge the writers can count take the figures as they are.
        MergeCase { "WithoutCount", dayRecord("2000.00", "3000", "100", nullptr), { 2691, 2717, 412 },
            dayRecord("2691.00", "2717", "412", "1"), dayRecord("2691.00", "2717", "412", "1") },
        MergeCase { "ZeroCount", dayRecord("2000.00", "3000", "100", "0"), { 2691, 2717, 412 },
            dayRecord("2691.00", "2717", "412", "1"), dayRecord("2691.00", "2717", "412", "1") },
        MergeCase { "NegativeCount", dayRecord("2000.00", "3000", "100", "-1"), { 2691, 2717, 412 },
            dayRecord("2691.00", "2717", "412", "1"), dayRecord("2691.00", "2717", "412", "1") },
        MergeCase { "CountAtTheTopOfItsRange", dayRecord("2000.00", "3000", "100", "2147483647"), { 2691, 2717, 412 },
            dayRecord("2691.00", "2717", "412", "1"), dayRecord("2691.00", "2717", "412", "1") },
        MergeCase { "RecordNotADictionary", Value("2700.00"), { 2691, 2717, 412 },
            dayRecord("2691.00", "2717", "412", "1"), dayRecord("2691.00", "2717", "412", "1") },
        // Other writers' records are read for their numbers, whatever their form.
        MergeCase { "NumbersNotTexts",
            Value(platform::Dictionary { { "mC", 2700.0 }, { "dC", 2716 }, { "cy", 400 }, { "count", 2 } }),
            { 2691, 2717, 412 }, dayRecord("2697.00", "2716", "412", "3"), dayRecord("2697.00", "2716", "412", "3") },
        MergeCase { "FractionalOldDesign", dayRecord("2700.00", "2716.6", "400", "2"), { 2691, 2716, 412 },
            dayRecord("2697.00", "2716", "412", "3"), dayRecord("2697.00", "2716", "412", "3") },
        // The old design sum wraps in 32 bits rather than failing.
        MergeCase { "HugeOldDesign", dayRecord("2700.00", "2147483647", "400", "2"), { 2700, 2, 412 },
            dayRecord("2700.00", "0", "412", "3"), dayRecord("1800.67", "0", "412", "3") },
        // A design capacity beyond the app's 32 bits is held at the end of its range, not converted
        // with undefined behaviour; the tweak keeps its double.
        MergeCase { "DesignBeyondThirtyTwoBits", std::nullopt, { 2700, 3e10, 412 },
            dayRecord("2700.00", "2147483647", "412", "1"), dayRecord("2700.00", "30000000000", "412", "1") },
        MergeCase { "DesignNotANumber", std::nullopt, { 2700, std::nan(""), 412 },
            dayRecord("2700.00", "0", "412", "1"), std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

}
