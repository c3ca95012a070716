#include "ChartViewController.h"

ChartViewController::ChartViewController()
    : BatteryPageBaseViewController({ BatteryPageChart, NSIndexPath::indexPathForRow(4, 0), "capacity", false })
{
}

void ChartViewController::viewWillAppear(bool animated)
{
    BatteryPageBaseViewController::viewWillAppear(animated);
    applyThemeToOwnNavigationBar();
}

// This page does its remaining duties once it is fully on screen.
void ChartViewController::viewDidAppear(bool animated)
{
    BatteryPageBaseViewController::viewDidAppear(animated);
    highlightOwnMenuItem();
    storeLastView();
    maybeShowInterstitial();
    logSelectContent();
}
