#include "RuntimeViewController.h"

RuntimeViewController::RuntimeViewController()
    : BatteryPageBaseViewController({ BatteryPageRuntime, NSIndexPath::indexPathForRow(1, 0), "runtime", true })
{
}

void RuntimeViewController::viewWillAppear(bool animated)
{
    BatteryPageBaseViewController::viewWillAppear(animated);
    applyThemeToOwnNavigationBar();
    highlightOwnMenuItem();
    storeLastView();
    maybeShowInterstitial();
    logSelectContent();
}
