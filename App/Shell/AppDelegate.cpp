#include "AppDelegate.h"

#include "AdManager.h"
#include "BatteryPageViewController.h"
#include "Engine/BatteryDataManager.h"
#include "Screens/SocialMediaHelper.h"
#include "SideMenuViewController.h"

#include <SettingsFile.h>

#include <Analytics/AnalyticsKit.h>
#include <Foundation/Dispatch.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSLocale.h>
#include <Foundation/NSUserDefaults.h>
#include <Foundation/NumericCompare.h>
#include <Foundation/PropertyList.h>
#include <SideDrawer/SideDrawerController.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIScreen.h>
#include <UIKit/UIWindow.h>

namespace {

constexpr const char* TemperatureUnitKey = "temperatureUnit";
constexpr const char* AnalyticsConfigurationName = "Analytics-Info";

platform::Value readSettingsFile()
{
    // A missing or unreadable file counts as one without any key.
    return platform::readDictionary(kSettingsFilePath).value_or(platform::Value(platform::Dictionary {}));
}

}

void AppDelegate::registerClass()
{
    platform::registerApplicationDelegateClass("AppDelegate", [] { return std::make_shared<AppDelegate>(); });
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication& application, const platform::Value&)
{
    if (auto bundle = NSBundle::mainBundle()) {
        if (auto path = bundle->pathForResource(AnalyticsConfigurationName, "plist"))
            AnalyticsKit::configureWithContentsOfFile(*path);
    }
    application.setStatusBarStyle(UIStatusBarStyle::LightContent);
    loadSettings();
    setUpSocialHelper();
    // NOTE: the remote settings request (on its own thread) and the remote messages start here.
    setUpWindow();
    // NOTE: the statistics upload (1.0 s from now, main run loop) is scheduled here.
    dispatch_after(2.0, dispatch_get_main_queue(), [] { SocialMediaHelper::sharedInstance()->userDidEvent(); });
    return true;
}

void AppDelegate::loadSettings()
{
    m_defaults = NSUserDefaults::standardUserDefaults();
    platform::Value settings = readSettingsFile();
    if (settings.contains(SettingsKey::iUnit))
        m_defaults->setInteger(settings[SettingsKey::iUnit].intValue() - 1, TemperatureUnitKey);
    if (m_defaults->objectForKey(TemperatureUnitKey).isNull()) {
        m_defaults->setInteger(NSLocale::currentLocale()->usesMetricSystem() ? 0 : 1, TemperatureUnitKey);
        m_defaults->synchronize();
    }
}

void AppDelegate::setUpSocialHelper()
{
    auto helper = SocialMediaHelper::create();
    helper->setTwitterAccount("TamsioApp");
}

void AppDelegate::setUpWindow()
{
    m_window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    auto pageController = BatteryPageViewController::create();
    auto sideMenu = SideMenuViewController::create();
    m_drawerController = std::make_shared<SideDrawerController>(pageController, sideMenu);
    m_window->setRootViewController(m_drawerController);
    m_window->makeKeyAndVisible();
    setUpAdViews();
}

void AppDelegate::setUpAdViews()
{
    if (readSettingsFile()[SettingsKey::adDisabled].boolValue())
        return;
    auto manager = AdManager::sharedInstance();
    auto containerView = m_drawerController->view();
    manager->setContainerView(containerView);
    containerView->addSubview(manager);

    manager->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto edge = [&](NSLayoutAttribute attribute) {
        return NSLayoutConstraint::constraintWithItem(
            manager.get(), attribute, NSLayoutRelation::Equal, containerView.get(), attribute, 1, 0);
    };
    bool systemHasSafeArea = platform::compareNumerically(UIDevice::currentDevice()->systemVersion(), "11.0")
        != platform::ComparisonResult::Ascending;
    NSLayoutItem bottomItem
        = systemHasSafeArea ? NSLayoutItem(&containerView->safeAreaLayoutGuide()) : NSLayoutItem(containerView.get());
    manager->setBannerBottomConstraint(NSLayoutConstraint::constraintWithItem(manager.get(), NSLayoutAttribute::Bottom,
        NSLayoutRelation::Equal, bottomItem, NSLayoutAttribute::Bottom, 1, 0));
    auto idiom = UIDevice::currentDevice()->userInterfaceIdiom();
    bool phone = !idiom || *idiom == UIUserInterfaceIdiom::Phone;
    manager->setBannerHeightConstraint(NSLayoutConstraint::constraintWithItem(manager.get(), NSLayoutAttribute::Height,
        NSLayoutRelation::Equal, nullptr, NSLayoutAttribute::NotAnAttribute, 1, phone ? 50 : 90));
    containerView->addConstraints({
        edge(NSLayoutAttribute::Leading),
        edge(NSLayoutAttribute::Trailing),
        manager->bannerBottomConstraint(),
        manager->bannerHeightConstraint(),
    });

    std::weak_ptr<AdManager> weakManager = manager;
    dispatch_async(dispatch_get_main_queue(), [weakManager] {
        if (auto shared = weakManager.lock())
            shared->createCloseButton();
    });
    dispatch_async(dispatch_get_main_queue(), [weakManager] {
        if (auto shared = weakManager.lock())
            shared->createBannerView();
    });
}

void AppDelegate::applicationWillResignActive(UIApplication&) { }

void AppDelegate::applicationDidEnterBackground(UIApplication&) { }

void AppDelegate::applicationWillEnterForeground(UIApplication&) { AnalyticsKit::logEvent("app_open"); }

void AppDelegate::applicationDidBecomeActive(UIApplication&) { }

void AppDelegate::applicationWillTerminate(UIApplication&)
{
    if (m_defaults)
        m_defaults->synchronize();
}

void AppDelegate::applicationPerformFetchWithCompletionHandler(
    UIApplication&, std::function<void(UIBackgroundFetchResult)> completionHandler)
{
    auto manager = BatteryDataManager::sharedInstance();
    dispatch_sync(dispatch_get_main_queue(), [&] { manager->refreshBatteryData(); });
    completionHandler(UIBackgroundFetchResult::NewData);
}

bool AppDelegate::applicationWillFinishLaunchingWithOptions(UIApplication& application, const platform::Value&)
{
    application.setMinimumBackgroundFetchInterval(UIApplicationBackgroundFetchIntervalMinimum);
    return true;
}
