#pragma once

// A striped progress bar (an outside kit): the progress (0...1), the colours of the filled part (a
// gradient of one or more colours), the track colour, a flat or rounded shape, stripe settings and an
// optional percentage text. Progress outside 0...1 is kept as given and drawn clamped.

#include <UIKit/UIView.h>

#include <vector>

enum class StripedProgressBarType { Rounded = 0, Flat = 1 };
enum class StripedProgressBarIndicatorTextDisplayMode { None = 0, Progress = 1 };
enum class StripedProgressBarStripesOrientation { Right = 0, Left = 1, Vertical = 2 };

class StripedProgressBar : public UIView {
public:
    explicit StripedProgressBar(CGRect frame = CGRectZero)
        : UIView(frame)
    {
    }

    float progress() const { return m_progress; }
    void setProgress(float progress, bool animated = false);
    const std::vector<UIColor>& progressTintColors() const { return m_progressTintColors; }
    void setProgressTintColors(std::vector<UIColor> colors) { m_progressTintColors = std::move(colors); }
    std::optional<UIColor> trackTintColor() const { return m_trackTintColor; }
    void setTrackTintColor(std::optional<UIColor> color) { m_trackTintColor = color; }

    StripedProgressBarType type() const { return m_type; }
    void setType(StripedProgressBarType type) { m_type = type; }
    StripedProgressBarIndicatorTextDisplayMode indicatorTextDisplayMode() const { return m_indicatorTextDisplayMode; }
    void setIndicatorTextDisplayMode(StripedProgressBarIndicatorTextDisplayMode mode)
    {
        m_indicatorTextDisplayMode = mode;
    }
    // The filled part's colours stretch over the whole bar rather than over the filled part only.
    void setProgressStretch(bool stretch) { m_progressStretch = stretch; }

    bool stripesAnimated() const { return m_stripesAnimated; }
    void setStripesAnimated(bool animated) { m_stripesAnimated = animated; }
    void setStripesAnimationVelocity(double velocity) { m_stripesAnimationVelocity = velocity; }
    void setStripesOrientation(StripedProgressBarStripesOrientation orientation) { m_stripesOrientation = orientation; }

    // "██████████░░░░░░░░░░  50%": twenty cells of full and light shade blocks and the percentage (at
    // least three wide, so bars line up); the bar takes the first fill colour (snapshotTint).
    std::string snapshotText() const override;
    std::optional<UIColor> snapshotTint() const override
    {
        return m_progressTintColors.empty() ? std::nullopt : std::optional<UIColor>(m_progressTintColors.front());
    }

    static constexpr size_t kSnapshotCells = 20;

private:
    float m_progress { 0.3f };
    std::vector<UIColor> m_progressTintColors { UIColor(0.3, 0.6, 0.9, 1) };
    std::optional<UIColor> m_trackTintColor;
    StripedProgressBarType m_type { StripedProgressBarType::Rounded };
    StripedProgressBarIndicatorTextDisplayMode m_indicatorTextDisplayMode {
        StripedProgressBarIndicatorTextDisplayMode::Progress
    };
    bool m_progressStretch { false };
    bool m_stripesAnimated { true };
    double m_stripesAnimationVelocity { 1 };
    StripedProgressBarStripesOrientation m_stripesOrientation { StripedProgressBarStripesOrientation::Right };
};
