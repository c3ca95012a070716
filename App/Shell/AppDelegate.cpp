#include "AppDelegate.h"

#include "BatteryPageViewController.h"
#include "Engine/BatteryDataManager.h"
#include "SideMenuViewController.h"

#include <Analytics/AnalyticsKit.h>
#include <Foundation/Dispatch.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSLocale.h>
#include <Foundation/NSUserDefaults.h>
#include <Foundation/PropertyList.h>
#include <SideDrawer/SideDrawerController.h>
#include <UIKit/UIScreen.h>
#include <UIKit/UIWindow.h>

namespace {

constexpr const char* TemperatureUnitKey = "temperatureUnit";
constexpr const char* AnalyticsConfigurationName = "Analytics-Info";

platform::Value readSettingsFile()
{
    // A missing or unreadable file counts as one without any key.
    return platform::readDictionary(SettingsFilePath).value_or(platform::Value(platform::Dictionary {}));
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
    // NOTE: the statistics upload (1.0 s from now, main run loop) and the follow prompt's user event
    // (2.0 s from now, main queue) are scheduled here.
    return true;
}

void AppDelegate::loadSettings()
{
    m_defaults = NSUserDefaults::standardUserDefaults();
    platform::Value settings = readSettingsFile();
    if (settings.contains("iUnit"))
        m_defaults->setInteger(settings["iUnit"].intValue() - 1, TemperatureUnitKey);
    if (m_defaults->objectForKey(TemperatureUnitKey).isNull()) {
        m_defaults->setInteger(NSLocale::currentLocale()->usesMetricSystem() ? 0 : 1, TemperatureUnitKey);
        m_defaults->synchronize();
    }
}

void AppDelegate::setUpSocialHelper()
{
    // NOTE: the follow prompt's helper is created here once it exists.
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
    if (readSettingsFile()["adDisabled"].boolValue())
        return;
    // NOTE: the advertising strip is installed here.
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
