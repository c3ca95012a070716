/*
 * Forwards each page-host request to the shared advertising manager, side menu or page container,
 * so screens reach the shell without knowing its classes.
 */
#include "ShellPageHost.h"

#include "AdManager.h"
#include "BatteryPageViewController.h"
#include "SideMenuViewController.h"

#include <UIKit/UIScrollView.h>

double ShellPageHost::bannerHeight() const { return AdManager::sharedInstance()->bannerHeight(); }

void ShellPageHost::setBannerBottomOffset(double offset) { AdManager::sharedInstance()->setBannerBottomOffset(offset); }

void ShellPageHost::maybeShowInterstitial() { AdManager::sharedInstance()->maybeShowInterstitial(); }

void ShellPageHost::setSelectedIndexPath(const NSIndexPath& indexPath)
{
    SideMenuViewController::sharedInstance()->setSelectedIndexPath(indexPath);
}

void ShellPageHost::goToPage(long page, bool animated)
{
    BatteryPageViewController::sharedInstance()->goToPage(page, animated);
}

// The chart page stops the paging while the owner drags across its graph.
void ShellPageHost::setPagingEnabled(bool enabled)
{
    // Until the container's view has loaded, there is no scroll view and the call does nothing.
    if (auto container = BatteryPageViewController::sharedInstance(); container && container->scrollView())
        container->scrollView()->setScrollEnabled(enabled);
}
