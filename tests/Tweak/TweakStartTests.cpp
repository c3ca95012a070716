/*
 * Drives the tweak's start-up (tamsio::initialize, initPrefs, openSettings) inside TweakFixture's
 * device and checks the outcome through the recorded hook list, the tweak's globals, the IMP left
 * on SBStatusBarStateProvider and the log of opened URLs. Each test sets the process up first
 * (bundle identifier, system version, settings file) and then calls the tweak, because the tweak
 * reads all of these while it starts. Notifications are delivered only when runUntilIdle runs, so
 * every post is followed by it. The hook constants are fragments of the installed-hooks text, one
 * "hook" or "add" line per class and selector, and they are joined in the order the tweak installs
 * them.
 */
#include "TweakFixture.h"

#include <Base/RunLoop.h>
#include <Foundation/Dispatch.h>
#include <Hooks.h>

#include <Support/TestNames.h>
#include <filesystem>
#include <fstream>

namespace {

using testing_support::kPost;
using testing_support::TweakFixture;

// Installed in SpringBoard whatever the settings say: with enabled missing or false the hook list
// is exactly this text.
const std::string kSpringBoardBase = "add SpringBoard retrieveIOKitData:\n"
                                     "hook SpringBoard applicationDidFinishLaunching:\n"
                                     "hook SBLockScreenManager _setUILocked:\n";
// Follows the base set only when enabled is true; a disabled SpringBoard stops after
// kSpringBoardBase.
const std::string kEnabled = "hook SpringBoard batteryStatusDidChange:\n"
                             "add SpringBoard respringDevice\n";
// Only the 11.4 and later cases use this, and it comes first both in SpringBoard's set and in the
// apps' set.
const std::string kBatteryView = "hook _UIBatteryView _currentlyShowsPercentage\n"
                                 "hook _UIBatteryView _shouldShowBolt\n";
// Built from kPost so that the expected text and the selector whose IMP is checked cannot drift
// apart.
const std::string kPostHook = std::string("hook SBStatusBarStateProvider ") + kPost + "\n";
const std::string kUpdateBatteryString = "add SpringBoard updateBatteryString\n";
const std::string kTextMethods = "add SBStatusBarStateProvider retrieveBatteryCapacity\n"
                                 "add SBStatusBarStateProvider createBatteryString\n";
// Appears in the 6.1 and 8.4 sets; 9.2 and 9.3.5 use kChargingView9 instead, and 10.3 and later
// use neither.
const std::string kChargingView8 = "hook SBLockScreenBatteryChargingView setChargePercentage:detailed:\n";
const std::string kChargingView9
    = "hook _SBLockScreenSingleBatteryChargingView setPrimaryChargePercentage:isCharging:detailed:\n";
const std::string kFillView = "hook SBLockScreenBatteryFillView setChargePercentage:\n";
const std::string kItemView = "hook UIStatusBarBatteryItemView _updateAccessoryImage\n"
                              "hook UIStatusBarBatteryItemView contentsImage\n"
                              "add UIStatusBarBatteryItemView createBlankImageSet\n";
// Only an app on 6.1 gets this, in place of kItemView.
const std::string kItemViewBefore7 = "hook UIStatusBarBatteryItemView contentsImageForStyle:\n";

// A system version together with what that version must install: SpringBoard's hooks, the
// app-process hooks and the replacement left on the post selector.
struct InstallCase {
    const char* version;
    std::string springBoardHooks; // after the enabled steps
    // Compared by address, so the case still tells versions apart when the hook text is identical,
    // as with 9.2 and 9.3.5.
    IMP postHook;
    std::string appHooks;
};

class TweakInstallTest : public TweakFixture, public ::testing::WithParamInterface<InstallCase> { };

TEST_P(TweakInstallTest, SpringBoardGetsTheSetOfItsVersionInOrder)
{
    // SpringBoard is recognised only by this bundle identifier; any other identifier takes the app
    // path.
    startProcess("com.apple.springboard", GetParam().version);
    writeSettings(platform::Dictionary { { "enabled", true } });
    tamsio::initialize();
    // For 10.3, for example, the expected text is kSpringBoardBase, kEnabled, kPostHook,
    // kUpdateBatteryString, kTextMethods, kFillView and kItemView, in that order.
    EXPECT_EQ(platform::installedHooksText(), kSpringBoardBase + kEnabled + GetParam().springBoardHooks);
    EXPECT_EQ(class_getMethodImplementation(objc_getClass("SBStatusBarStateProvider"), kPost), GetParam().postHook);
    EXPECT_TRUE(tamsio::tmTweakEnabled);
}

TEST_P(TweakInstallTest, AppsGetTheBatterySymbolHooksOnly)
{
    startProcess("com.example.app", GetParam().version);
    // statusType is written as well, so the statusBarSwitch check below shows that an app ignores
    // it.
    writeSettings(platform::Dictionary { { "enabled", true }, { "hideBatterySymbol", true }, { "statusType", 5 } });
    tamsio::initialize();
    EXPECT_EQ(platform::installedHooksText(), GetParam().appHooks);
    EXPECT_EQ(tamsio::hideBatterySymbol, 1);
    EXPECT_EQ(tamsio::statusBarSwitch, 0) << "apps read only the three symbol settings";
}

TEST_P(TweakInstallTest, WithoutEnabledOnlyTheStepsBeforeTheSettingsAreInstalled)
{
    // Two ways to be off: no enabled key, and enabled false. The loop body runs once for each.
    for (platform::Value settings : { platform::Value(platform::Dictionary { { "statusType", 2 } }),
             platform::Value(platform::Dictionary { { "enabled", false } }) }) {
        // Each pass starts a fresh process so that hooks and globals from the previous pass cannot
        // satisfy the checks.
        startAnotherProcess();
        writeSettings(settings);
        startProcess("com.apple.springboard", GetParam().version);
        tamsio::initialize();
        EXPECT_EQ(platform::installedHooksText(), kSpringBoardBase);
        EXPECT_FALSE(tamsio::tmTweakEnabled);
        // The averaging buffer is left unset when the tweak is off.
        EXPECT_FALSE(tamsio::averageArray);

        // Only the recorded hook list is cleared, so the comparison below counts just what the app
        // process installs.
        platform::clearInstalledHooks();
        startProcess("com.example.app", GetParam().version);
        tamsio::initialize();
        EXPECT_EQ(platform::installedHooksText(), "");
    }
}

// Between neighbouring versions the sets change as follows. 9.3.5 differs from 9.2 only in the
// post replacement. 10.3 drops the charging view and adds updateBatteryString. 11.4 and later put
// kBatteryView first.
INSTANTIATE_TEST_SUITE_P(Versions, TweakInstallTest,
    ::testing::Values(InstallCase { "6.1", kPostHook + kTextMethods + kChargingView8 + kFillView + kItemView,
                          tamsio::replaced_statusBarStateAggregatorDidFinishPostwithData, kItemViewBefore7 },
        InstallCase { "8.4", kPostHook + kTextMethods + kChargingView8 + kFillView + kItemView,
            tamsio::replaced_statusBarStateAggregatorDidFinishPostwithData, kItemView },
        InstallCase { "9.2", kPostHook + kTextMethods + kChargingView9 + kFillView + kItemView,
            tamsio::replaced_statusBarStateAggregatorDidFinishPostwithData, kItemView },
        InstallCase { "9.3.5", kPostHook + kTextMethods + kChargingView9 + kFillView + kItemView,
            tamsio::replaced_statusBarStateAggregatorDidFinishPostwithData93, kItemView },
        InstallCase { "10.3", kPostHook + kUpdateBatteryString + kTextMethods + kFillView + kItemView,
            tamsio::replaced_statusBarStateAggregatorDidFinishPostwithData10, kItemView },
        InstallCase { "11.4", kBatteryView + kPostHook + kUpdateBatteryString + kTextMethods + kFillView + kItemView,
            tamsio::replaced_statusBarStateAggregatorDidFinishPostwithData11, kBatteryView + kItemView },
        InstallCase { "12.4", kBatteryView + kPostHook + kUpdateBatteryString + kTextMethods + kFillView + kItemView,
            tamsio::replaced_statusBarStateAggregatorDidFinishPostwithData12, kBatteryView + kItemView },
        InstallCase { "13.3", kBatteryView + kPostHook + kUpdateBatteryString + kTextMethods + kFillView + kItemView,
            tamsio::replaced_statusBarStateAggregatorDidFinishPostwithData13, kBatteryView + kItemView }),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "9.3.5" becomes "iOS9_3_5".
        std::string name = info.param.version;
        std::replace(name.begin(), name.end(), '.', '_');
        return "iOS" + name;
    });

class TweakStartTest : public TweakFixture { };

TEST_F(TweakStartTest, AProcessWithoutBundleIdentifierGetsNothing)
{
    writeSettings(platform::Dictionary { { "enabled", true } });
    // An empty identifier gets nothing, not even SpringBoard's base set, although the settings
    // enable the tweak.
    startProcess("", "13.3");
    tamsio::initialize();
    EXPECT_EQ(platform::installedHooksText(), "");
}

TEST_F(TweakStartTest, HookedMethodsStillRunSpringBoardsOwnBehaviour)
{
    // Below 10.0 the tweak reads the dictionary SpringBoard received, so no registry is needed.
    startProcess("com.apple.springboard", "9.2");
    writeSettings(platform::Dictionary { { "enabled", true } });
    tamsio::initialize();
    auto springBoard = platform::springBoardApplication();
    objc_msgSend(springBoard, "applicationDidFinishLaunching:", nullptr);
    // "launched" is set only if SpringBoard's own applicationDidFinishLaunching: still ran under
    // the hook, and the hook also records the instance.
    EXPECT_TRUE(springBoard->valueForKey("launched").boolValue());
    EXPECT_EQ(tamsio::springBoardInstance, springBoard);
    // The screen's 85 and "85%" come from CurrentCapacity; the raw and design capacities are
    // passed as well.
    objc_msgSend(springBoard, "batteryStatusDidChange:",
        platform::Value(platform::Dictionary { { "CurrentCapacity", 85 }, { "AppleRawCurrentCapacity", 1700 },
            { "AppleRawMaxCapacity", 2000 }, { "DesignCapacity", 2716 } }));
    auto screen = platform::springBoardScreen();
    EXPECT_TRUE(screen.posted);
    EXPECT_EQ(screen.batteryPercent, 85);
    EXPECT_EQ(screen.batteryText, "85%");
}

// A null settings value means no settings file is written; locale goes into the device settings
// and decides the iUnit default.
struct PrefsCase {
    const char* name;
    platform::Value settings;
    const char* locale;
    int32_t xAverage;
    int32_t iUnit;
};

class InitPrefsTest : public TweakFixture, public ::testing::WithParamInterface<PrefsCase> { };

TEST_P(InitPrefsTest, ReadsTheSettingsWithTheirDefaults)
{
    // With no iUnit in the file, en_US gives 2 and de_DE gives 1, as the no_file cases show.
    setDeviceSettings(platform::Dictionary { { "locale", GetParam().locale } });
    if (!GetParam().settings.isNull())
        writeSettings(GetParam().settings);
    tamsio::initPrefs();
    EXPECT_EQ(tamsio::xAverage, GetParam().xAverage);
    EXPECT_EQ(tamsio::iUnit, GetParam().iUnit);
}

// xAverage values 0, 1, 2 and 3 map to 3, 15, 45 and 1. Any other number, such as 7, is kept as it
// is. Numeric strings are read as numbers. A file that is an array counts as no file.
INSTANTIATE_TEST_SUITE_P(Settings, InitPrefsTest,
    ::testing::Values(PrefsCase { "no_file_us", platform::Value(), "en_US", 3, 2 },
        PrefsCase { "no_file_germany", platform::Value(), "de_DE", 3, 1 },
        PrefsCase { "unreadable_file", platform::Value(platform::Array { 1 }), "de_DE", 3, 1 },
        PrefsCase { "short", platform::Dictionary { { "xAverage", 0 } }, "en_US", 3, 2 },
        PrefsCase { "medium", platform::Dictionary { { "xAverage", 1 } }, "en_US", 15, 2 },
        PrefsCase { "long", platform::Dictionary { { "xAverage", 2 } }, "en_US", 45, 2 },
        PrefsCase { "minimal", platform::Dictionary { { "xAverage", 3 } }, "en_US", 1, 2 },
        PrefsCase { "other_size_kept", platform::Dictionary { { "xAverage", 7 }, { "iUnit", 1 } }, "en_US", 7, 1 },
        PrefsCase { "string_values", platform::Dictionary { { "xAverage", "2" }, { "iUnit", "2" } }, "de_DE", 45, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweakStartTest, InitPrefsGivesTheDefaultsForMissingKeys)
{
    // statusType is missing and "unknown" is ignored; only statusType2 is read from the file.
    writeSettings(platform::Dictionary { { "statusType2", 4 }, { "unknown", 1 } });
    tamsio::initPrefs();
    EXPECT_EQ(tamsio::statusBarSwitch, 0);
    EXPECT_EQ(tamsio::statusBarSwitch2, 4);
    EXPECT_EQ(tamsio::statusBarSwitch21, 0);
    // The default here is -1 rather than 0, unlike the other switches.
    EXPECT_EQ(tamsio::statusBarSwitch22, -1);
    EXPECT_EQ(tamsio::showChargingIndicator + tamsio::hideBatterySymbol + tamsio::hideBatterySymbol2, 0);
}

TEST_F(TweakStartTest, SettingsChangedNotificationRereadsTheSettings)
{
    startProcess("com.apple.springboard", "13.3");
    writeSettings(platform::Dictionary { { "enabled", true }, { "statusType", 1 } });
    tamsio::initialize();
    EXPECT_EQ(tamsio::statusBarSwitch, 1);
    writeSettings(platform::Dictionary { { "enabled", true }, { "statusType", 9 } });
    // The observer rereads the file only when the run loop delivers the post, which is why
    // runUntilIdle comes before the check.
    notify_post(SettingsChangedNotification);
    runUntilIdle();
    EXPECT_EQ(tamsio::statusBarSwitch, 9);
}

TEST_F(TweakStartTest, DisabledSpringBoardDoesNotObserveSettingsChanges)
{
    startProcess("com.apple.springboard", "13.3");
    // statusType 9 is in the file, yet statusBarSwitch stays 0 both after start-up and after the
    // post.
    writeSettings(platform::Dictionary { { "enabled", false }, { "statusType", 9 } });
    tamsio::initialize();
    notify_post(SettingsChangedNotification);
    runUntilIdle();
    EXPECT_EQ(tamsio::statusBarSwitch, 0);
}

// Keeps the last line of the log; an absent or empty log gives an empty string.
std::string lastOpenedURL()
{
    std::ifstream log(platform::hostPath("/.device/opened-urls.log"));
    std::string line, last;
    while (std::getline(log, line))
        last = line;
    return last;
}

struct OpenSettingsCase {
    const char* name;
    bool organiserInstalled;
    platform::Value organiserSettings;
    const char* address;
};

class OpenSettingsTest : public TweakFixture, public ::testing::WithParamInterface<OpenSettingsCase> { };

TEST_P(OpenSettingsTest, OpensThePaneAtItsAddress)
{
    startProcess("com.apple.springboard", "13.3");
    // Only an existing library file makes the organiser count; its settings alone, as in the
    // left-behind case, still lead to root=Tamsio.
    if (GetParam().organiserInstalled)
        writeFile(tamsio::kOrganizerLibrary, "");
    if (!GetParam().organiserSettings.isNull())
        writePlist(tamsio::OrganizerPreferencesFile, GetParam().organiserSettings);
    tamsio::openSettings();
    EXPECT_EQ(lastOpenedURL(), GetParam().address);
}

// The group name is percent-encoded before it goes into root: a space becomes %20, and &, = and #
// are encoded so the name cannot add or change query parts. When the organiser has no settings,
// the group is "Tweaks".
INSTANTIATE_TEST_SUITE_P(Addresses, OpenSettingsTest,
    ::testing::Values(OpenSettingsCase { "no_organiser", false, platform::Value(), "prefs:root=Tamsio" },
        OpenSettingsCase { "organiser_settings_left_behind", false, platform::Dictionary { { "TweaksName", "Tweaks" } },
            "prefs:root=Tamsio" },
        OpenSettingsCase { "organiser_Tweaks", true, platform::Dictionary { { "TweaksName", "Tweaks" } },
            "prefs:root=Tweaks&path=Tamsio" },
        OpenSettingsCase { "organiser_own_group", true, platform::Dictionary { { "TweaksName", "My Tweaks" } },
            "prefs:root=My%20Tweaks&path=Tamsio" },
        // Another tweak's value can name the group and nothing else.
        OpenSettingsCase { "organiser_group_with_separators", true,
            platform::Dictionary { { "TweaksName", "Tweaks&path=Other#x" } },
            "prefs:root=Tweaks%26path%3DOther%23x&path=Tamsio" },
        OpenSettingsCase { "organiser_without_name", true, platform::Value(), "prefs:root=Tweaks&path=Tamsio" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweakStartTest, OpenSettingsPaneNotificationOpensThePane)
{
    startProcess("com.apple.springboard", "13.3");
    // No settings file is written, so the pane observer is registered even when the tweak is not
    // enabled.
    tamsio::initialize();
    notify_post(OpenSettingsPaneNotification);
    runUntilIdle();
    EXPECT_EQ(lastOpenedURL(), "prefs:root=Tamsio");
}

TEST_F(TweakStartTest, SpringBoardStartEmptiesTheArchivesFolder)
{
    // A nested folder is included to show that emptying goes below the top level.
    writeFile("/private/var/mobile/Library/Tamsio/Archives/a.zip", "x");
    writeFile("/private/var/mobile/Library/Tamsio/Archives/nested/b.txt", "y");
    startProcess("com.apple.springboard", "13.3");
    tamsio::initialize();
    // The emptying is checked after runUntilIdle, so work that initialize leaves queued on the run
    // loop has finished by then.
    runUntilIdle();
    EXPECT_TRUE(platform::isDirectory(tamsio::ArchivesFolder));
    // The folder itself remains; only its contents are removed.
    EXPECT_TRUE(platform::contentsOfDirectory(tamsio::ArchivesFolder).empty());
}

TEST_F(TweakStartTest, AMissingArchivesFolderIsNoError)
{
    startProcess("com.apple.springboard", "13.3");
    tamsio::initialize();
    runUntilIdle();
    // A folder that did not exist is not created at start-up.
    EXPECT_FALSE(platform::fileExists(tamsio::ArchivesFolder));
}

// The parameter is the enabled setting; the respring observer behaves the same either way.
class RespringTest : public TweakFixture, public ::testing::WithParamInterface<bool> { };

TEST_P(RespringTest, RespringNotificationRelaunchesSpringBoardOnceLaunched)
{
    startProcess("com.apple.springboard", "13.3");
    writeSettings(platform::Dictionary { { "enabled", GetParam() } });
    int relaunches = 0;
    // Counts relaunches through the device's relaunch handler.
    platform::setRelaunchHandler([&] { ++relaunches; });
    tamsio::initialize();

    // Before SpringBoard has finished launching nobody listens.
    notify_post(RespringNotification);
    runUntilIdle();
    EXPECT_EQ(relaunches, 0);

    // Finishing the launch is what starts the listening, so the same post now relaunches
    // SpringBoard exactly once.
    objc_msgSend(platform::springBoardApplication(), "applicationDidFinishLaunching:", nullptr);
    notify_post(RespringNotification);
    runUntilIdle();
    EXPECT_EQ(relaunches, 1);
}

INSTANTIATE_TEST_SUITE_P(EnabledOrNot, RespringTest, ::testing::Bool(),
    [](const auto& info) { return std::string(info.param ? "Enabled" : "Disabled"); });

}
