#include <CircularProgressRing/CircularProgressRing.h>

#include <cmath>
#include <gtest/gtest.h>

namespace {

struct Fill {
    const char* name;
    double value;
    double maxValue;
    double fraction;
    const char* percent;
};

class RingFill : public ::testing::TestWithParam<Fill> { };

TEST_P(RingFill, ShowsTheFilledShareAsABar)
{
    CircularProgressRing ring;
    ring.setMaxValue(GetParam().maxValue);
    ring.setValue(GetParam().value);
    EXPECT_DOUBLE_EQ(ring.filledFraction(), GetParam().fraction);
    std::string text = ring.snapshotText();
    EXPECT_EQ(text.substr(text.rfind(' ') + 1), GetParam().percent);
    size_t filled = 0;
    for (size_t at = 0; (at = text.find("\u2588", at)) != std::string::npos; at += 3)
        ++filled;
    EXPECT_EQ(filled, size_t(std::lround(GetParam().fraction * CircularProgressRing::kSnapshotCells)));
}

INSTANTIATE_TEST_SUITE_P(Values, RingFill,
    ::testing::Values(Fill { "health", 89.99, 100, 0.8999, "90%" }, Fill { "full", 100, 100, 1, "100%" },
        Fill { "empty", 0, 100, 0, "0%" }, Fill { "oneOfAHundred", 1, 100, 0.01, "1%" },
        Fill { "aboveTheMaximum", 130, 100, 1, "100%" }, Fill { "negative", -5, 100, 0, "0%" },
        Fill { "notANumber", NAN, 100, 0, "0%" }, Fill { "noMaximum", 50, 0, 0, "0%" }),
    [](const auto& info) { return std::string(info.param.name); });

}
