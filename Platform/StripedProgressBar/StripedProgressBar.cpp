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
    double shown = std::isnan(m_progress) ? 0.0 : std::clamp(double(m_progress), 0.0, 1.0);
    size_t filled = size_t(std::lround(shown * kSnapshotCells));
    std::string text = "[" + std::string(filled, '#') + std::string(kSnapshotCells - filled, '-') + "] ";
    text += std::to_string(int(std::lround(shown * 100))) + "%";
    if (!m_progressTintColors.empty())
        text += " " + m_progressTintColors.front().hexString();
    return text;
}
