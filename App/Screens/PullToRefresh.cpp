/*
 * Builds the pull-to-refresh control and runs a pull: a one-shot timer delays the page's refresh
 * by kRefreshDelay, and meanwhile a background loop fills the navigation bar's progress line
 * through main-queue updates. The timer is the only state kept between calls; pull replaces it,
 * and the destructor invalidates it.
 */
#include "PullToRefresh.h"

#include <Base/Clock.h>
#include <FlatColors/FlatColors.h>
#include <Foundation/Dispatch.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSTimer.h>
#include <Foundation/StringCase.h>
#include <NavigationBarProgress/NavigationBarProgress.h>
#include <UIKit/NSAttributedString.h>
#include <UIKit/UIFont.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UIRefreshControl.h>

PullToRefresh::~PullToRefresh()
{
    // Invalidating the pending timer keeps a refresh from running after its owner is gone.
    if (m_refreshTimer)
        m_refreshTimer->invalidate();
}

std::shared_ptr<UIRefreshControl> PullToRefresh::makeControl(std::function<void()> onPull)
{
    auto control = std::make_shared<UIRefreshControl>();
    control->addTarget(std::move(onPull), UIControlEventValueChanged);
    auto title = NSBundle::mainBundle()->localizedStringForKey("PullToRefresh", "");
    control->setAttributedTitle(NSAttributedString(platform::uppercaseString(title),
        { UIFont::fontWithName("HelveticaNeue-Light", 13),
            platform::flatColor(platform::FlatColorName::Grey, platform::FlatShade::Dark) }));
    return control;
}

void PullToRefresh::pull(
    const std::shared_ptr<UINavigationController>& navigationController, std::function<void()> refresh)
{
    // A second pull within the delay cancels the first, so two quick pulls run one refresh.
    if (m_refreshTimer)
        m_refreshTimer->invalidate();
    m_refreshTimer = NSTimer::scheduledTimerWithTimeInterval(
        kRefreshDelay, false, [refresh = std::move(refresh)](NSTimer&) { refresh(); });

    if (!navigationController)
        return;
    auto progress = NavigationBarProgress::of(*navigationController);
    progress->setProgress(0, false);
    progress->show();
    std::weak_ptr<NavigationBarProgress> weakProgress = progress;
    // The weak pointer lets a progress line released during the 0.5 s be skipped rather than kept
    // alive by the loop.
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [weakProgress] {
        for (int step = 0; step < kProgressSteps; ++step) {
            // Step 0 gives 1/60, step 29 gives 0.5 and the last step 1.0; each step then sleeps
            // 0.5/60 s, about 8 ms.
            float value = float(step + 1) / kProgressSteps;
            dispatch_async(dispatch_get_main_queue(), [weakProgress, value] {
                if (auto progress = weakProgress.lock())
                    progress->setProgress(value, false);
            });
            platform::sleepFor(kRefreshDelay / kProgressSteps);
        }
        dispatch_async(dispatch_get_main_queue(), [weakProgress] {
            if (auto progress = weakProgress.lock())
                progress->finish();
        });
    });
}
