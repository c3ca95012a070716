/*
 * Launches and runs the app's shell. Launch configures analytics and the status bar, settles the
 * temperature unit from the settings file or the locale, and builds the window: a side drawer
 * around the page container and the side menu, plus the advertising strip unless the settings file
 * turns it off. Two throttled web requests start from launch. The remote settings go out on a
 * detached thread and, on an accepted answer, chain to the device tables; one second later the
 * battery statistics upload follows. Both keep their last-request stamps in the user defaults, so
 * the throttles hold across launches.
 */
#include "AppDelegate.h"

#include "AdManager.h"
#include "BatteryPageViewController.h"
#include "Engine/BatteryDataManager.h"
#include "Engine/Messages.h"
#include "Engine/StringUtilities.h"
#include "Engine/SystemVersion.h"
#include "Engine/WebServiceClient.h"
#include "Engine/WebServiceConfiguration.h"
#include "Screens/SocialMediaHelper.h"
#include "SideMenuViewController.h"

#include <SettingsFile.h>

#include <Analytics/AnalyticsKit.h>
#include <Base/Clock.h>
#include <Base/NumericCompare.h>
#include <Base/PropertyList.h>
#include <Foundation/Dispatch.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSLocale.h>
#include <Foundation/NSThread.h>
#include <Foundation/NSTimer.h>
#include <Foundation/NSUserDefaults.h>
#include <SideDrawer/SideDrawerController.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIScreen.h>
#include <UIKit/UIWindow.h>

#include <algorithm>
#include <cmath>

namespace {

// User-defaults key of the temperature unit: 0 when the locale uses the metric system, 1
// otherwise, or the settings file's value less one.
constexpr const char* TemperatureUnitKey = "temperatureUnit";
// Name of the property list in the main bundle whose contents configure analytics; when the bundle
// has no such file, nothing is configured.
constexpr const char* AnalyticsConfigurationName = "Analytics-Info";

// Endpoints of the web service, kept encoded like its base address.
constexpr const char* RemoteSettingsPath = "L3RhbXNpby9WMS9nZXRTZXR0aW5ncy5waHA=";
constexpr const char* DeviceTablesPath = "L3RhbXNpby9WMS9nZXREZXZpY2VzLnBocA==";
constexpr const char* BatteryStatisticsPath = "L3N0YXRpc3RpY3MvVjIvdXBkYXRlQmF0dGVyeURhdGEucGhw";
// "interstitialLimit", the user-defaults key of the remote settings' share of full-screen advertisements.
constexpr const char* InterstitialLimitDefaultsKey = "aW50ZXJzdGl0aWFsTGltaXQ=";
// Key of the share in the remote-settings answer; the value is handed to the advertising manager
// and stored under the decoded defaults key above.
constexpr const char* InterstitialLimitAnswerKey = "interstitialLimit";

// Four hours, in seconds, between accepted remote-settings answers; the device tables follow only
// those answers, so they share this gap.
constexpr double RemoteSettingsInterval = 14400;
// One day, in seconds, between battery statistics uploads.
constexpr double BatteryStatisticsInterval = 86400;
constexpr double BatteryStatisticsDelay = 1.0;
// Batteries below this cycle count are not reported and their throttle stamp is not written, so
// each launch checks again.
constexpr int BatteryStatisticsMinimumCycles = 5;

// Whether a request whose last accepted answer came at `last` is due again: more than `interval` seconds
// ago. The stamp is read from the preferences file; one later than now (a damaged file, a clock set
// back) is no answer at all, else it would hold the request back until then, or for ever.
bool throttleAllows(double last, double interval)
{
    double now = platform::nowSinceReferenceDate();
    // Example: last 1000, now 5000, interval 14400 gives 4000, not more than the interval, so
    // false. A stamp of 0 allows the request once now exceeds the interval.
    return !(last <= now) || now - last > interval;
}

// The health sent with the statistics: full-charge against design capacity in percent, kept within
// 0 to 100. Without either capacity (no reading yet) there is no wear to report, so it is 0.
double statisticsHealth(double maxCapacity, int designCapacity)
{
    // Example: 2400 mAh of a 3000 mAh design gives 80; 0 of 0 gives NaN, reported as 0.
    double health = maxCapacity / double(designCapacity) * 100;
    if (std::isnan(health))
        return 0;
    // A full charge above design, such as 3100 of 3000 (103.3), is reported as 100.
    return std::clamp(health, 0.0, 100.0);
}

// Read anew on each call, so loadSettings and setUpAdViews each see the file as it is at their
// moment.
platform::Value readSettingsFile()
{
    // A missing or unreadable file counts as one without any key.
    return platform::readDictionary(kSettingsFilePath).value_or(platform::Value(platform::Dictionary {}));
}

}

void AppDelegate::registerClass()
{
    // The factory hands each delegate to a shared_ptr, which shared_from_this needs when launch
    // passes the delegate to the thread, timer and request handlers.
    platform::registerApplicationDelegateClass("AppDelegate", [] { return std::make_shared<AppDelegate>(); });
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication& application, const platform::Value&)
{
    if (auto bundle = NSBundle::mainBundle()) {
        if (auto path = bundle->pathForResource(AnalyticsConfigurationName, "plist"))
            AnalyticsKit::configureWithContentsOfFile(*path);
    }
    application.setStatusBarStyle(UIStatusBarStyle::LightContent);
    // Runs before the remote fetch so m_defaults is already set when the detached thread reads it.
    loadSettings();
    setUpSocialHelper();
    // Runs off the main thread; the captured reference keeps the delegate alive while the thread
    // runs.
    NSThread::detachNewThreadWithBlock([self = shared_from_this()] { self->fetchRemoteSettings(); });
    GlobalMessageHelper::retrieveMessages();
    setUpWindow();
    // One-shot timer (no repeat), scheduled on the run loop of the launching thread.
    NSTimer::scheduledTimerWithTimeInterval(
        BatteryStatisticsDelay, false, [self = shared_from_this()](NSTimer&) { self->uploadBatteryStatistics(); });
    // Two seconds after launch, on the main queue, reports an event to the social helper.
    dispatch_after(2.0, dispatch_get_main_queue(), [] { SocialMediaHelper::sharedInstance()->userDidEvent(); });
    return true;
}

void AppDelegate::loadSettings()
{
    m_defaults = NSUserDefaults::standardUserDefaults();
    platform::Value settings = readSettingsFile();
    // The settings file's iUnit overrides the stored unit on every launch where it is present,
    // stored one lower: iUnit 1 gives 0, and 2 gives 1.
    if (settings.contains(SettingsKey::iUnit))
        // In 64 bits, so that even the smallest stored number gives its predecessor instead of
        // overflowing.
        m_defaults->setInteger(int64_t(settings[SettingsKey::iUnit].intValue()) - 1, TemperatureUnitKey);
    // The locale decides only when neither the file nor an earlier launch gave a unit; this branch
    // alone synchronizes.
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

void AppDelegate::fetchRemoteSettings()
{
    // Falls back to the standard defaults when no store was set, as when called before
    // loadSettings or after setDefaults with null.
    auto defaults = m_defaults ? m_defaults : NSUserDefaults::standardUserDefaults();
    // Only the answer handler below writes this stamp, so a failed or rejected request leaves it
    // untouched and the next launch asks again.
    double last = defaults->doubleForKey(webServiceSetting(LastRemoteSettingsRequestKey));
    if (!throttleAllows(last, RemoteSettingsInterval))
        return;
    auto client = makeWebServiceClient();
    client->POST(
        webServiceAddress(RemoteSettingsPath), { { "key", webServiceSetting(AccessKey1) } }, nullptr,
        [self = shared_from_this(), defaults](const platform::Value& answer) {
            // An answer that is not a dictionary changes nothing: no stamp, no stored settings, no
            // device tables.
            if (!answer.isDictionary())
                return;
            defaults->setDouble(platform::nowSinceReferenceDate(), webServiceSetting(LastRemoteSettingsRequestKey));
            auto remoteSetting = answer[webServiceSetting(RemoteSettingKey)].integerValue();
            auto interstitialLimit = answer[InterstitialLimitAnswerKey].integerValue();
            // The advertising manager takes the new share at once; the stored copy is for later
            // reads of the defaults.
            AdManager::sharedInstance()->setInterstitialPercent(long(interstitialLimit));
            defaults->setInteger(remoteSetting, webServiceSetting(RemoteSettingKey));
            defaults->setInteger(interstitialLimit, base64Decoded(InterstitialLimitDefaultsKey));
            defaults->synchronize();
            // The device tables are requested only after an accepted answer here, so they follow
            // the same four-hour throttle.
            self->fetchDeviceTables();
        },
        nullptr);
}

void AppDelegate::fetchDeviceTables()
{
    // Same fallback as in fetchRemoteSettings, whose answer handler calls this method.
    auto defaults = m_defaults ? m_defaults : NSUserDefaults::standardUserDefaults();
    auto client = makeWebServiceClient();
    client->POST(
        webServiceAddress(DeviceTablesPath),
        { { webServiceSetting(DeviceTablesKeyParameter), webServiceSetting(AccessKey1) } }, nullptr,
        [defaults](const platform::Value& answer) {
            if (!answer.isDictionary())
                return;
            // A missing or empty table leaves the stored one as it was.
            const platform::Value& capacity = answer["capacity"];
            if (capacity.isDictionary() && capacity.count() > 0)
                defaults->setObject(capacity, webServiceSetting(RemoteCapacityTableKey));
            const platform::Value& runtime = answer["runtime"];
            if (runtime.isDictionary() && runtime.count() > 0)
                defaults->setObject(runtime, webServiceSetting(RemoteRuntimeTableKey));
            defaults->synchronize();
        },
        nullptr);
}

void AppDelegate::uploadBatteryStatistics()
{
    auto defaults = m_defaults ? m_defaults : NSUserDefaults::standardUserDefaults();
    // The answer handler below writes the stamp as a whole-second string, so it is read as an
    // object and turned into a number rather than read with doubleForKey.
    double last = defaults->objectForKey(webServiceSetting(LastStatisticsUploadKey)).doubleValue();
    if (!throttleAllows(last, BatteryStatisticsInterval))
        return;
    auto manager = BatteryDataManager::sharedInstance();
    // Without a battery data manager, nothing is sent and no stamp is written.
    if (!manager)
        return;

    std::string model = SystemVersion::sharedInstance()->platform();
    const auto& serial = manager->batterySerial();
    // Only an MD5 hash of the serial is sent; with no serial the hash stays empty and the upload
    // stops below.
    std::string serialHash = serial ? md5String(*serial) : std::string();
    std::string cycleCount = platform::stringWithFormat("%i", manager->cycleCount());
    std::string health
        = platform::stringWithFormat("%.2f", statisticsHealth(manager->maxCapacity(), manager->designCapacity()));
    // Always in degrees Celsius, whichever unit the owner reads.
    std::string temperature = platform::stringWithFormat("%.2f", manager->temperature());
    // The values are formatted before these checks; a missing model or serial stops the upload
    // without writing the stamp.
    if (model.empty() || serialHash.empty())
        return;
    // Example: a battery at 4 cycles is not reported; one at 5 is.
    if (manager->cycleCount() < BatteryStatisticsMinimumCycles)
        return;

    auto client = makeWebServiceClient();
    // Parameter names and the access key come from the web-service settings; this request uses the
    // second access key, the other two requests the first.
    client->POST(
        webServiceAddress(BatteryStatisticsPath),
        {
            { webServiceSetting(StatisticsModelParameter), model },
            { webServiceSetting(StatisticsSerialHashParameter), serialHash },
            { webServiceSetting(StatisticsCycleCountParameter), cycleCount },
            { webServiceSetting(StatisticsHealthParameter), health },
            { webServiceSetting(StatisticsTemperatureParameter), temperature },
            { webServiceSetting(StatisticsKeyParameter), webServiceSetting(AccessKey2) },
            { webServiceSetting(StatisticsSystemVersionParameter), UIDevice::currentDevice()->systemVersion() },
        },
        nullptr,
        // Whatever the answer holds, the upload counts.
        [defaults](const platform::Value&) {
            // Written as text with no decimals, which the read at the top of this method turns
            // back into a number.
            defaults->setObject(platform::stringWithFormat("%.0f", platform::nowSinceReferenceDate()),
                webServiceSetting(LastStatisticsUploadKey));
            defaults->synchronize();
        },
        nullptr);
}

void AppDelegate::setUpWindow()
{
    m_window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    // Each create registers its controller as the shared instance, which the shell host and the
    // menu reach later.
    auto pageController = BatteryPageViewController::create();
    auto sideMenu = SideMenuViewController::create();
    m_drawerController = std::make_shared<SideDrawerController>(pageController, sideMenu);
    m_window->setRootViewController(m_drawerController);
    m_window->makeKeyAndVisible();
    // Comes last, because it adds the strip to the drawer controller's view.
    setUpAdViews();
}

void AppDelegate::setUpAdViews()
{
    // A true adDisabled in the settings file leaves out the strip and its buttons altogether.
    if (readSettingsFile()[SettingsKey::adDisabled].boolValue())
        return;
    auto manager = AdManager::sharedInstance();
    auto containerView = m_drawerController->view();
    manager->setContainerView(containerView);
    containerView->addSubview(manager);

    manager->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Pins the same attribute of strip and container with multiplier 1 and constant 0, so the
    // strip spans the container's full width.
    auto edge = [&](NSLayoutAttribute attribute) {
        return NSLayoutConstraint::constraintWithItem(
            manager.get(), attribute, NSLayoutRelation::Equal, containerView.get(), attribute, 1, 0);
    };
    // Systems from 11.0 on have a safe area guide, and the strip sits on its bottom there; on
    // older systems it sits on the container's bottom edge.
    bool systemHasSafeArea = !systemVersionBelow("11.0");
    NSLayoutItem bottomItem
        = systemHasSafeArea ? NSLayoutItem(&containerView->safeAreaLayoutGuide()) : NSLayoutItem(containerView.get());
    // Stored on the manager and read back from it when the constraints are added below.
    manager->setBannerBottomConstraint(NSLayoutConstraint::constraintWithItem(manager.get(), NSLayoutAttribute::Bottom,
        NSLayoutRelation::Equal, bottomItem, NSLayoutAttribute::Bottom, 1, 0));
    auto idiom = UIDevice::currentDevice()->userInterfaceIdiom();
    // An unknown idiom counts as a phone and gets a strip 50 points high; any other idiom gets 90.
    bool phone = !idiom || *idiom == UIUserInterfaceIdiom::Phone;
    manager->setBannerHeightConstraint(NSLayoutConstraint::constraintWithItem(manager.get(), NSLayoutAttribute::Height,
        NSLayoutRelation::Equal, nullptr, NSLayoutAttribute::NotAnAttribute, 1, phone ? 50 : 90));
    // There is no top constraint: the strip's top follows from its bottom and its fixed height.
    containerView->addConstraints({
        edge(NSLayoutAttribute::Leading),
        edge(NSLayoutAttribute::Trailing),
        manager->bannerBottomConstraint(),
        manager->bannerHeightConstraint(),
    });

    // Weak, so these blocks leave the manager alone if it is released before the main queue runs
    // them.
    std::weak_ptr<AdManager> weakManager = manager;
    dispatch_async(dispatch_get_main_queue(), [weakManager] {
        if (auto shared = weakManager.lock())
            shared->createCloseButton();
    });
    // The main queue runs blocks in order, so the close button exists before the banner view is
    // made, both after the current launch step returns.
    dispatch_async(dispatch_get_main_queue(), [weakManager] {
        if (auto shared = weakManager.lock())
            shared->createBannerView();
    });
}

void AppDelegate::applicationWillResignActive(UIApplication&) { }

void AppDelegate::applicationDidEnterBackground(UIApplication&) { }

// Logs an analytics event on each return from the background.
void AppDelegate::applicationWillEnterForeground(UIApplication&) { AnalyticsKit::logEvent("app_open"); }

void AppDelegate::applicationDidBecomeActive(UIApplication&) { }

void AppDelegate::applicationWillTerminate(UIApplication&)
{
    // Writes pending defaults before the process ends; without a store there is nothing to write.
    if (m_defaults)
        m_defaults->synchronize();
}

void AppDelegate::applicationPerformFetchWithCompletionHandler(
    UIApplication&, std::function<void(UIBackgroundFetchResult)> completionHandler)
{
    auto manager = BatteryDataManager::sharedInstance();
    // The refresh runs on the main queue and finishes before the handler is called; the handler
    // always reports new data.
    dispatch_sync(dispatch_get_main_queue(), [&] { manager->refreshBatteryData(); });
    completionHandler(UIBackgroundFetchResult::NewData);
}

bool AppDelegate::applicationWillFinishLaunchingWithOptions(UIApplication& application, const platform::Value&)
{
    // Asks for background fetches as often as the system allows, set before launch finishes.
    application.setMinimumBackgroundFetchInterval(UIApplicationBackgroundFetchIntervalMinimum);
    return true;
}
