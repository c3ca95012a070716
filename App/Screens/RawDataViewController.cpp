#include "RawDataViewController.h"

RawDataViewController::RawDataViewController()
    : BatteryPageBaseViewController({ BatteryPageRawData, NSIndexPath::indexPathForRow(2, 0), "RawData", true })
{
}

void RawDataViewController::viewWillAppear(bool animated)
{
    BatteryPageBaseViewController::viewWillAppear(animated);
    highlightOwnMenuItem();
    storeLastView();
    // The page's refresh applies the health colours to its bar.
    applyThemeToOwnNavigationBar();
    maybeShowInterstitial();
    logSelectContent();
}
