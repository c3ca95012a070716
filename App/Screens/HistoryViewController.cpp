#include "HistoryViewController.h"

HistoryViewController::HistoryViewController()
    : BatteryPageBaseViewController({ BatteryPageHistory, NSIndexPath::indexPathForRow(3, 0), "History", false })
{
}

void HistoryViewController::viewWillAppear(bool animated)
{
    BatteryPageBaseViewController::viewWillAppear(animated);
    applyThemeToOwnNavigationBar();
    highlightOwnMenuItem();
    storeLastView();
    maybeShowInterstitial();
    logSelectContent();
}
