#include "WearLevelViewController.h"

#include <Engine/BatteryDataManager.h>
#include <Engine/StringUtilities.h>
#include <UIKit/UIView.h>

WearLevelViewController::WearLevelViewController()
    : BatteryPageBaseViewController(
        { BatteryPageWearLevel, NSIndexPath::indexPathForRow(0, 0), base64Decoded("V2VhckxldmVs"), false })
{
}

void WearLevelViewController::viewWillAppear(bool animated)
{
    BatteryPageBaseViewController::viewWillAppear(animated);
    applyThemeToOwnNavigationBar();
    highlightOwnMenuItem();
    storeLastView();
    paintBackground();
    maybeShowInterstitial();
    logSelectContent();
}

void WearLevelViewController::paintBackground()
{
    if (auto color = BatteryDataManager::sharedInstance()->ratioColorDark())
        view()->setBackgroundColor(*color);
}
