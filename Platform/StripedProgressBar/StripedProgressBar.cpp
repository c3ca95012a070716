/*
 * Stores the progress as given, recording a 0.3-second ease-in-out animation only when one is
 * asked for, and renders the progress as snapshot text.
 */
#include "StripedProgressBar.h"

#include <UIKit/AnimationRecorder.h>

#include <algorithm>
#include <cmath>

void StripedProgressBar::setProgress(float progress, bool animated)
{
    if (animated)
        platform::AnimationRecorder::shared().record({ 0.3, 0, UIViewAnimationOptionCurveEaseInOut });
    m_progress = progress;
}

std::string StripedProgressBar::snapshotText() const
{
    // NaN shows as an empty bar; a progress of 0.5 fills 10 of the 20 cells.
    double shown = std::isnan(m_progress) ? 0.0 : std::clamp(double(m_progress), 0.0, 1.0);
    size_t filled = size_t(std::lround(shown * kSnapshotCells));
    std::string text;
    for (size_t cell = 0; cell < kSnapshotCells; ++cell)
        text += cell < filled ? "\u2588" : "\u2591";
    std::string percent = std::to_string(int(std::lround(shown * 100))) + "%";
    // Pads the percentage to at least five characters: "5%" gets three spaces, "50%" gets two and
    // "100%" gets one.
    text += std::string(percent.size() < 4 ? 5 - percent.size() : 1, ' ') + percent;
    return text;
}
