/*
 * The progress value lives in the progress view and the HUD forwards to it; NaN becomes 0, and
 * other values are clamped so 1.7 becomes 1. Showing may record an ease-out animation, sizes the
 * HUD to its superview's bounds and unhides it. Hiding may record an ease-in animation, hides the
 * HUD and detaches it. The snapshot is empty unless the HUD is shown.
 */
#include "ProgressHUD.h"

#include <UIKit/AnimationRecorder.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kShowAndHideDuration = 0.3;

}

void ProgressView::setProgress(double progress, bool animated)
{
    m_progress = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
    m_lastChangeAnimated = animated;
}

ProgressHUD::ProgressHUD(std::shared_ptr<ProgressView> progressView)
    : m_progressView(progressView ? std::move(progressView) : std::make_shared<ProgressViewRing>())
{
    setHidden(true);
    addSubview(m_progressView);
}

void ProgressHUD::setProgressViewSize(CGSize size) { m_progressView->setFrame({ {}, size }); }

void ProgressHUD::show(bool animated)
{
    if (animated)
        platform::AnimationRecorder::shared().record({ kShowAndHideDuration, 0, UIViewAnimationOptionCurveEaseOut });
    if (auto* container = superview())
        setFrame(container->bounds());
    m_visible = true;
    setHidden(false);
}

void ProgressHUD::hide(bool animated)
{
    if (animated)
        platform::AnimationRecorder::shared().record({ kShowAndHideDuration, 0, UIViewAnimationOptionCurveEaseIn });
    m_visible = false;
    setHidden(true);
    // Removing from the superview may drop the last owning reference, so this keeps the HUD alive
    // until the method returns.
    auto keepAlive = shared_from_this();
    removeFromSuperview();
}

std::string ProgressHUD::snapshotText() const
{
    if (!m_visible)
        return {};
    std::string shown = isIndeterminate() ? "..." : std::to_string(int(std::lround(progress() * 100))) + "%";
    return "(HUD " + shown + (m_status.empty() ? "" : " " + m_status) + ")";
}
