/*
 * Checks the launch work of the app delegate on a simulated device. It covers the temperature unit
 * stored in the standard user defaults, taken from the settings file when that gives one and
 * otherwise from the locale. It also covers the status bar and background fetch interval, the
 * app_open analytics event, the battery reading timer's pause in the background, the reading taken
 * by a background fetch, the social helper's delayed event, and advertising switched off by the
 * settings file. SetUp installs a main bundle with the app's identifier and registers AppDelegate
 * before each test, so that platform::launchApplication can build it by name. Tests that launch
 * twice call relaunch between launches.
 */
#include "Support/DeviceFixture.h"

#include "Engine/BatteryDataManager.h"
#include "Screens/SocialMediaHelper.h"
#include "Shell/AdManager.h"
#include "Shell/AppDelegate.h"

#include <SettingsFile.h>

#include <AdMediationKit/AdMediationKit.h>
#include <Analytics/AnalyticsKit.h>
#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/RunLoop.h>
#include <Foundation/NSNotificationCenter.h>
#include <Foundation/NSUserDefaults.h>

#include <limits>

using platform::Value;

namespace {

// The standard defaults file named after the bundle identifier installed in SetUp.
// storedUnitOnDisk reads it, and one test seeds it before launch.
constexpr const char* kAppDefaultsPath = "/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.plist";

}

class AppDelegateTests : public testing_support::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // The identifier equals the name of kAppDefaultsPath's file, so the defaults this launch
        // writes land in that file.
        installMainBundle("/Applications/Tamsio_Ruzuz.app",
            Value(platform::Dictionary { { "CFBundleIdentifier", "com.kelvanoria.Tamsio" } }));
        AppDelegate::registerClass();
    }

    // The delegate reads kSettingsFilePath at launch, and the unit and advertising tests rely on
    // that.
    void writeSettings(const Value& settings) { writePlist(kSettingsFilePath, settings); }

    // Launches as UIApplicationMain does and returns the stored temperature unit (null when none).
    Value launchAndReadUnit()
    {
        // Resetting first keeps a value left from an earlier launch in the same test from being
        // read back in place of this launch's value.
        NSUserDefaults::resetStandardUserDefaults();
        platform::launchApplication("AppDelegate");
        return NSUserDefaults::standardUserDefaults()->objectForKey("temperatureUnit");
    }

    void relaunch()
    {
        // Terminating and clearing the delegate lets the next launchApplication install a new
        // AppDelegate and run its launch code again.
        platform::terminateApplication();
        UIApplication::sharedApplication().setDelegate(nullptr);
    }

    long long storedUnitOnDisk()
    {
        auto file = platform::readDictionary(kAppDefaultsPath);
        // -100 stands for no file or no key, a value no test expects, so a missing write fails the
        // comparison instead of matching 0.
        return file && file->contains("temperatureUnit") ? (*file)["temperatureUnit"].integerValue() : -100;
    }
};

TEST_F(AppDelegateTests, SettingsFileUnitDecidesAtEveryLaunch)
{
    setDeviceSettings(Value(platform::Dictionary { { "locale", "de_DE" } }));
    writeSettings(Value(platform::Dictionary { { "iUnit", 2 } }));
    // With a settings file the stored unit is iUnit − 1, so 2 gives 1 ahead of the de_DE locale,
    // and it gives 1 again at the second launch.
    EXPECT_EQ(launchAndReadUnit().integerValue(), 1);
    relaunch();
    EXPECT_EQ(launchAndReadUnit().integerValue(), 1);
}

TEST_F(AppDelegateTests, SettingsFileUnitZeroStoresMinusOneWhichReadsAsFahrenheit)
{
    writeSettings(Value(platform::Dictionary { { "iUnit", 0 } }));
    // 0 − 1 = −1.
    EXPECT_EQ(launchAndReadUnit().integerValue(), -1);
}

TEST_F(AppDelegateTests, TheSmallestStoredUnitGivesItsPredecessorWithoutOverflow)
{
    writeSettings(Value(platform::Dictionary { { "iUnit", std::numeric_limits<int32_t>::min() } }));
    // INT32_MIN − 1 is −2147483649, below int32's range, so the expectation is computed in int64.
    EXPECT_EQ(launchAndReadUnit().integerValue(), int64_t(std::numeric_limits<int32_t>::min()) - 1);
}

TEST_F(AppDelegateTests, WithoutSettingsTheLocaleDecidesOnceAndIsSynchronised)
{
    setDeviceSettings(Value(platform::Dictionary { { "locale", "de_DE" } }));
    // A history merge 5 s ago holds back the first reading's merge, which would synchronise the
    // defaults on its own and hide a launch that does not.
    writePlist(kAppDefaultsPath,
        Value(platform::Dictionary { { LastHistoryUpdateKey, platform::nowSinceReferenceDate() - 5 } }));
    // Without a settings file the de_DE locale gives 0, and storedUnitOnDisk finds it in the
    // defaults file, so launch writes it out itself.
    EXPECT_EQ(launchAndReadUnit().integerValue(), 0);
    EXPECT_EQ(storedUnitOnDisk(), 0);
    relaunch();
    setDeviceSettings(Value(platform::Dictionary { { "locale", "en_US" } }));
    // The locale changes to en_US before the second launch, yet the stored 0 stays.
    EXPECT_EQ(launchAndReadUnit().integerValue(), 0);
}

TEST_F(AppDelegateTests, NonMetricLocaleAndABrokenSettingsFileGiveFahrenheit)
{
    writeFile(kSettingsFilePath, "<plist><dict><key>iUnit</key>");
    // A plist cut off after its key cannot be parsed, so the fixture's default locale decides and
    // gives 1.
    EXPECT_EQ(launchAndReadUnit().integerValue(), 1);
}

TEST_F(AppDelegateTests, LaunchSetsTheLightStatusBarAndTheMinimumFetchInterval)
{
    launchAndReadUnit();
    auto& application = UIApplication::sharedApplication();
    EXPECT_EQ(application.statusBarStyle(), UIStatusBarStyle::LightContent);
    EXPECT_EQ(application.minimumBackgroundFetchInterval(), UIApplicationBackgroundFetchIntervalMinimum);
}

TEST_F(AppDelegateTests, AppOpenIsLoggedOnEachReturnToTheForegroundOnly)
{
    auto count = [] {
        auto events = AnalyticsKit::recordedEvents();
        return std::count_if(events.begin(), events.end(), [](auto& e) { return e.name == "app_open"; });
    };
    launchAndReadUnit();
    // Launch itself does not count as a return to the foreground.
    EXPECT_EQ(count(), 0);
    platform::enterBackground();
    platform::enterForeground();
    EXPECT_EQ(count(), 1);
    platform::enterBackground();
    platform::enterForeground();
    EXPECT_EQ(count(), 2);
}

TEST_F(AppDelegateTests, TheReadingTimerStandsStillWhileTheAppIsInTheBackground)
{
    writePlist("/.device/registry/IOPMPowerSource.plist",
        Value(platform::Dictionary { { "DesignCapacity", 2716 }, { "AppleRawMaxCapacity", 2444 } }));
    launchAndReadUnit();
    auto manager = BatteryDataManager::sharedInstance();
    int announcements = 0;
    NSNotificationCenter::defaultCenter().addObserver(
        this, BatteryDataRefreshedNotification, nullptr, [&](const NSNotification&) { ++announcements; });
    auto todaysCount = [] {
        auto history = platform::readDictionary(kHistoryFilePath).value_or(Value());
        return history.count() == 1 ? (*history.dictionary()->begin()).second["count"].intValue() : -1;
    };
    // Five seconds cover the launch's reading, whose merge makes today's count 1. The countdown is
    // taken right after that reading.
    platform::RunLoop::main().runFor(5);
    long countdown = manager->countdown();
    ASSERT_EQ(todaysCount(), 1);

    platform::enterBackground();
    // Over 65 s in the background there is no announcement, no change to the countdown and no
    // merge.
    platform::RunLoop::main().runFor(65);
    EXPECT_EQ(announcements, 0);
    EXPECT_EQ(manager->countdown(), countdown);
    EXPECT_EQ(todaysCount(), 1);

    // Back in the foreground the countdown goes on where it stood.
    platform::enterForeground();
    // After the pending work runs, the countdown stands one below the value kept from before the
    // background.
    platform::RunLoop::main().runPending();
    EXPECT_EQ(manager->countdown(), countdown - 1);
    // Running out the rest of the countdown brings the next reading, with one announcement and a
    // count of 2.
    platform::RunLoop::main().runFor(countdown - 1);
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(todaysCount(), 2);
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(AppDelegateTests, BackgroundFetchTakesAReadingWithoutAnnouncingItAndAlwaysReportsNewData)
{
    writePlist("/.device/registry/IOPMPowerSource.plist",
        Value(
            platform::Dictionary { { "DesignCapacity", 2716 }, { "AppleRawMaxCapacity", 2444 }, { "Voltage", 3870 } }));
    launchAndReadUnit();
    auto manager = BatteryDataManager::sharedInstance();
    long countdownBefore = manager->countdown();
    int announcements = 0;
    NSNotificationCenter::defaultCenter().addObserver(
        this, BatteryDataRefreshedNotification, nullptr, [&](const NSNotification&) { ++announcements; });

    // Raising AppleRawMaxCapacity to DesignCapacity before the fetch lets health show the fetch's
    // reading. Health becomes 100.0 once the two are equal.
    writePlist("/.device/registry/IOPMPowerSource.plist",
        Value(
            platform::Dictionary { { "DesignCapacity", 2716 }, { "AppleRawMaxCapacity", 2716 }, { "Voltage", 3870 } }));
    EXPECT_EQ(platform::performBackgroundFetch(), UIBackgroundFetchResult::NewData);
    EXPECT_DOUBLE_EQ(manager->health(), 100.0);
    // The fetch leaves the countdown where it stood and announces nothing, and a second fetch
    // still gives NewData.
    EXPECT_EQ(manager->countdown(), countdownBefore);
    EXPECT_EQ(platform::performBackgroundFetch(), UIBackgroundFetchResult::NewData);
    EXPECT_EQ(announcements, 0);
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(AppDelegateTests, StartUpMakesTheFollowHelperAndCountsOneEventTwoSecondsLater)
{
    NSUserDefaults::resetStandardUserDefaults();
    platform::launchApplication("AppDelegate");
    auto helper = SocialMediaHelper::sharedInstance();
    EXPECT_EQ(helper->twitterAccount(), "TamsioApp");
    // 1.9 s falls short of the helper's 2 s delay, and 0.2 s more takes it past.
    platform::RunLoop::main().runFor(1.9);
    EXPECT_EQ(helper->socialEvents(), 0);
    platform::RunLoop::main().runFor(0.2);
    EXPECT_EQ(helper->socialEvents(), 1);
    EXPECT_EQ(SocialMediaHelper::sharedInstance(), helper) << "start-up's helper is the shared one";
}

TEST_F(AppDelegateTests, AdvertisingOffAtLaunchLeavesTheStripOutAndTheKitUnstarted)
{
    writeSettings(Value(platform::Dictionary { { "adDisabled", true } }));
    NSUserDefaults::resetStandardUserDefaults();
    platform::launchApplication("AppDelegate");
    // Three seconds leave room for work the delegate schedules after launch, longer than the
    // helper's 2 s delay, before the strip and the kit are checked.
    platform::RunLoop::main().runFor(3);
    EXPECT_EQ(AdManager::sharedInstance()->bannerHeight(), 0);
    EXPECT_FALSE(AdManager::sharedInstance()->superview());
    EXPECT_EQ(AdMediationKit::startCount(), 0);
}
