/*
 * Draws the ring for snapshots from filledFraction, one share of 0...1 that both the text bar and
 * the cell picture use.
 */
#include "CircularProgressRing.h"

#include <Screen/ScreenCanvas.h>

#include <algorithm>
#include <cmath>

double CircularProgressRing::filledFraction() const
{
    // A maxValue of zero, below zero or NaN fills nothing, as does a NaN value; 150 of 100 clamps
    // to 1.
    if (!(m_maxValue > 0) || std::isnan(m_value))
        return 0;
    return std::clamp(m_value / m_maxValue, 0.0, 1.0);
}

std::string CircularProgressRing::snapshotText() const
{
    // With 30 cells, 90 of 100 fills 27 cells and reads 90%.
    size_t filled = size_t(std::lround(filledFraction() * double(kSnapshotCells)));
    std::string bar = "(";
    for (size_t i = 0; i < kSnapshotCells; ++i)
        bar += i < filled ? "\u2588" : "\u2591";
    return bar + ") " + std::to_string(int(std::lround(filledFraction() * 100))) + "%";
}

std::vector<std::string> CircularProgressRing::snapshotPicture(size_t lineWidth) const
{
    constexpr size_t kRows = kPictureRows;
    constexpr size_t kColumns = 2 * kRows + 1;
    // Seven rows need 15 columns, so a narrower line gets no picture.
    if (lineWidth < kColumns)
        return {};
    constexpr double kPi = 3.14159265358979323846;
    double track = std::clamp(m_progressAngle, 0.0, 100.0) / 100.0;
    double start = m_progressRotationAngle / 100.0;
    std::string percent = std::to_string(int(std::lround(filledFraction() * 100))) + "%";
    std::string filledColour = platform::foregroundEscape(m_progressColor);
    std::string emptyColour = platform::foregroundEscape(m_emptyLineColor);
    std::string indent((lineWidth - kColumns) / 2, ' ');
    std::vector<std::string> lines;
    for (size_t y = 0; y < kRows; ++y) {
        std::string line = indent;
        double dy = (double(y) + 0.5 - double(kRows) / 2) / (double(kRows) / 2);
        size_t textStart = (kColumns - percent.size()) / 2;
        for (size_t x = 0; x < kColumns; ++x) {
            if (m_showValueString && y == kRows / 2 && x >= textStart && x < textStart + percent.size()) {
                if (x == textStart)
                    line += platform::foregroundEscape(m_fontColor) + percent;
                continue;
            }
            double dx = (double(x) + 0.5 - double(kColumns) / 2) / (double(kColumns) / 2);
            double distance = std::sqrt(dx * dx + dy * dy);
            if (distance < 0.62 || distance > 1.0) {
                line += ' ';
                continue;
            }
            // Where the cell lies around the circle, from the top clockwise, as a share of a turn,
            // measured from the arc's start.
            double turn = std::atan2(dx, -dy) / (2 * kPi);
            // Adding 2 keeps fmod's argument positive. With a rotation of 25, a cell at the right
            // (turn 0.25) becomes 0, the arc's start.
            turn = std::fmod(turn - start + 2.0, 1.0);
            if (turn > track) {
                line += ' ';
                continue;
            }
            // The fill is a share of the arc, not of the circle: with an 80 percent track and a
            // value of 50%, cells up to turn 0.4 are filled.
            bool filled = track > 0 && turn / track < filledFraction();
            line += filled ? filledColour + "\u2588" : emptyColour + "\u2591";
        }
        // Resets the foreground so the line's last colour does not run into what follows.
        lines.push_back(line + "\033[39m");
    }
    return lines;
}
