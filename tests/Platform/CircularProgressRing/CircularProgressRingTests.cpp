/*
 * Tests the terminal rendering of the progress ring. It checks the filled fraction and the
 * one-line bar from snapshotText, then the multi-row picture from snapshotPicture. The picture
 * check counts full-block and light-shade glyphs to compare the filled share of the track, and it
 * also checks the line width and the value centred in the middle row.
 */
#include <CircularProgressRing/CircularProgressRing.h>
#include <CommandLoop/TextWidth.h>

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
    // The percent is the last space-separated word and is rounded, so 89.99 shows as "90%".
    EXPECT_EQ(text.substr(text.rfind(' ') + 1), GetParam().percent);
    size_t filled = 0;
    // The full block takes three bytes in UTF-8, so each search resumes three bytes past the
    // match.
    for (size_t at = 0; (at = text.find("\u2588", at)) != std::string::npos; at += 3)
        ++filled;
    // For example, with 20 cells and a fraction of 0.8999, 17.998 rounds to 18 filled cells.
    EXPECT_EQ(filled, size_t(std::lround(GetParam().fraction * CircularProgressRing::kSnapshotCells)));
}

// Values are clamped: above the maximum gives 1, while negative, NaN and a zero maximum all give
// 0.
INSTANTIATE_TEST_SUITE_P(Values, RingFill,
    ::testing::Values(Fill { "health", 89.99, 100, 0.8999, "90%" }, Fill { "full", 100, 100, 1, "100%" },
        Fill { "empty", 0, 100, 0, "0%" }, Fill { "oneOfAHundred", 1, 100, 0.01, "1%" },
        Fill { "aboveTheMaximum", 130, 100, 1, "100%" }, Fill { "negative", -5, 100, 0, "0%" },
        Fill { "notANumber", NAN, 100, 0, "0%" }, Fill { "noMaximum", 50, 0, 0, "0%" }),
    [](const auto& info) { return std::string(info.param.name); });

size_t countOf(const std::string& text, const std::string& glyph)
{
    size_t count = 0;
    // Stepping past each match counts only non-overlapping occurrences.
    for (size_t at = 0; (at = text.find(glyph, at)) != std::string::npos; at += glyph.size())
        ++count;
    return count;
}

// In a terminal the ring is a ring of cells: its track (80% of the circle) filled by the value's share
// from the top clockwise, the value in its middle, nothing wider than the line.
TEST(RingPicture, IsARingOfCellsFilledByTheValuesShare)
{
    CircularProgressRing ring;
    ring.setShowValueString(true);
    for (double value : { 0.0, 25.0, 90.0, 100.0 }) {
        ring.setValue(value);
        auto lines = ring.snapshotPicture(40);
        ASSERT_EQ(lines.size(), CircularProgressRing::kPictureRows);
        std::string all;
        for (auto& line : lines) {
            EXPECT_LE(platform::displayWidth(line), 40u) << line;
            all += line;
        }
        size_t filled = countOf(all, "\u2588");
        size_t track = filled + countOf(all, "\u2591");
        ASSERT_GT(track, 10u);
        // A tolerance of 0.1 allows for the track's share being quantised to whole cells.
        EXPECT_NEAR(double(filled) / double(track), value / 100, 0.1) << value;
        EXPECT_NE(
            lines[CircularProgressRing::kPictureRows / 2].find(std::to_string(int(value)) + "%"), std::string::npos)
            << value;
    }
    // At width 10 the picture is empty, and the one-line text is shown instead.
    EXPECT_TRUE(ring.snapshotPicture(10).empty()) << "too narrow for a ring: its text serves";
}

}
