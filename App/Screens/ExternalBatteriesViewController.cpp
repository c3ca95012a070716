#include "ExternalBatteriesViewController.h"

ExternalBatteriesViewController::ExternalBatteriesViewController()
    : BatteryPageBaseViewController(
        { BatteryPageExternalBatteries, NSIndexPath::indexPathForRow(5, 0), "ExternalBatteries", true })
{
}

void ExternalBatteriesViewController::viewWillAppear(bool animated)
{
    BatteryPageBaseViewController::viewWillAppear(animated);
    applyThemeToOwnNavigationBar();
    highlightOwnMenuItem();
    storeLastView();
    maybeShowInterstitial();
    logSelectContent();
}
