/*
 * Finds or creates the one progress bar of a navigation controller, stored as an associated object
 * under the address of a private key and added to the controller's bar. The bar starts hidden.
 * setProgress may record a short linear animation before it sets the value, and finish fills the
 * bar and hides it. snapshotText draws a 40-column text bar with a percentage.
 */
#include "NavigationBarProgress.h"

#include <UIKit/AnimationRecorder.h>
#include <UIKit/UINavigationController.h>

#include <algorithm>
#include <cmath>

namespace {

// Only the address of this constant is used, as the key of the associated object.
const char kProgressKey = 0;

}

std::shared_ptr<NavigationBarProgress> NavigationBarProgress::of(UINavigationController& navigationController)
{
    if (auto* stored = navigationController.associatedObject(&kProgressKey))
        return std::any_cast<std::shared_ptr<NavigationBarProgress>>(*stored);
    auto progress = std::make_shared<NavigationBarProgress>();
    navigationController.navigationBar()->addSubview(progress);
    navigationController.setAssociatedObject(&kProgressKey, progress);
    return progress;
}

NavigationBarProgress::NavigationBarProgress() { setHidden(true); }

void NavigationBarProgress::setProgress(float progress, bool animated)
{
    if (animated)
        platform::AnimationRecorder::shared().record({ 0.1, 0, UIViewAnimationOptionCurveLinear });
    m_progress = progress;
}

void NavigationBarProgress::finish()
{
    m_progress = 1;
    hide();
}

std::string NavigationBarProgress::snapshotText() const
{
    if (m_indeterminate)
        return "  (loading)";
    // Clamping keeps filled between 0 and 40, so 40 - filled cannot wrap around. Example: 0.5
    // gives 20 '=' characters, 20 spaces and "50%"; NaN shows as 0%.
    double shown = std::isnan(m_progress) ? 0.0 : std::clamp(double(m_progress), 0.0, 1.0);
    size_t filled = size_t(std::lround(shown * 40));
    return "  " + std::string(filled, '=') + std::string(40 - filled, ' ') + " "
        + std::to_string(int(std::lround(shown * 100))) + "%";
}
