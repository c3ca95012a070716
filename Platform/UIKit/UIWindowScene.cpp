/*
 * Hands out one shared scene only when the device's system version compares equal to or above
 * "13.0", and null otherwise; a scene's orientation is the application's status-bar orientation.
 */
#include "UIWindowScene.h"

#include "UIApplication.h"
#include "UIDevice.h"

#include <Base/NumericCompare.h>

std::shared_ptr<UIWindowScene> UIWindowScene::currentScene()
{
    static auto s_scene = std::make_shared<UIWindowScene>();
    bool hasScenes = platform::compareNumerically(UIDevice::currentDevice()->systemVersion(), "13.0")
        != platform::ComparisonResult::Ascending;
    return hasScenes ? s_scene : nullptr;
}

UIInterfaceOrientation UIWindowScene::interfaceOrientation() const
{
    return UIApplication::sharedApplication().statusBarOrientation();
}
