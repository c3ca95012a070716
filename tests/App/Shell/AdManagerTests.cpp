/*
 * Covers the shared advertising manager: where its banner strip and close button go on each device
 * class, how the settings file turns advertising off, how banner loads fail and retry, when the ad
 * kit is started, how often full-screen adverts appear, the consent dialog, the close-button tap
 * and the bottom offset. Device settings and user defaults are set before launchWindow, because
 * the manager reads them as it builds. settle() then drains the main run loop, letting the queued
 * builders, the kit's start and the first load finish. State lives in the AdManager singleton, the
 * settings plist and the interstitialLimit default, which each test sets as it needs.
 */
#include "ShellFixture.h"

#include <SettingsFile.h>

#include <AdMediationKit/AdMediationKit.h>
#include <Base/FileSystem.h>
#include <Base/RunLoop.h>
#include <Foundation/NSTimer.h>
#include <Foundation/NSUserDefaults.h>
#include <Reachability/Reachability.h>
#include <UIKit/AnimationRecorder.h>

#include <Support/TestNames.h>
#include <gtest/gtest.h>

namespace {

using platform::Value;
using testing_support::ShellFixture;

class AdManagerTests : public ShellFixture {
protected:
    // The manager is a singleton, so every call reaches the same view the window installed.
    AdManager& ads() const { return *AdManager::sharedInstance(); }

    // Launches the window and lets the queued builders, the kit's start and the first load run.
    void launchAndSettle()
    {
        launchWindow();
        settle();
    }

    void settle()
    {
        // Two drains are made because work queued by the first one, such as a load started once
        // the builders have run, only runs in the second.
        platform::RunLoop::main().runPending();
        platform::RunLoop::main().runPending();
    }

    void disableAdvertising(bool disabled)
    {
        // The whole settings file is rewritten with this one key.
        writePlist(kSettingsFilePath, Value(platform::Dictionary { { "adDisabled", disabled } }));
    }

    std::shared_ptr<NSLayoutConstraint> constraintOf(
        const UIView& holder, const void* item, NSLayoutAttribute attribute) const
    {
        // Returns the first constraint held by holder whose first item, compared by address, and
        // first attribute match; nullptr when none does.
        for (auto& constraint : holder.constraints()) {
            if (constraint->firstItem() == item && constraint->firstAttribute() == attribute)
                return constraint;
        }
        return nullptr;
    }

    // Full-screen adverts and the consent dialog are presented by the drawer, the root controller.
    std::shared_ptr<UIViewController> presentedOverRoot() const { return drawer()->presentedViewController(); }
};

// ----- The strip and the close-ad button by device class ------------------------------------------------

struct DeviceClassCase {
    // One device class and where the strip, banner and close button should end up on it.
    const char* name;
    const char* idiom;
    int width;
    int height;
    const char* systemVersion;
    // The height the strip takes once a banner has loaded.
    double stripHeight;
    // The size requested from the ad view, which also picks the phone or tablet unit.
    CGSize bannerSize;
    double closeSide; // 0: no size constraint
    double closeBottom;
    bool closeAgainstSafeArea;
    // The button edge tied to the banner's horizontal centre, and how far from it.
    NSLayoutAttribute closeEdge;
    double closeOffset;
    // Whether the strip's bottom is tied to the safe-area guide or to the container's own bottom.
    bool stripAgainstSafeArea;
    // Whether the kit is started with the tablet banner unit rather than the phone one.
    bool kitStartsWithTabletUnit;
};

// Runs the manager tests once per device class.
class AdManagerDeviceClassTests : public AdManagerTests, public testing::WithParamInterface<DeviceClassCase> { };

TEST_P(AdManagerDeviceClassTests, PlacesTheStripBannerAndCloseButton)
{
    const auto& expected = GetParam();
    setDeviceSettings(Value(platform::Dictionary { { "idiom", expected.idiom }, { "screenWidth", expected.width },
        { "screenHeight", expected.height }, { "systemVersion", expected.systemVersion } }));
    launchAndSettle();

    auto container = drawer()->view();
    auto& manager = ads();
    // The manager is itself a view in the drawer's container, laid out by constraints and flush
    // with both sides.
    ASSERT_EQ(manager.superview(), container.get());
    EXPECT_FALSE(manager.translatesAutoresizingMaskIntoConstraints());
    for (auto attribute : { NSLayoutAttribute::Leading, NSLayoutAttribute::Trailing }) {
        auto edge = constraintOf(*container, &manager, attribute);
        ASSERT_TRUE(edge);
        EXPECT_EQ(edge->secondItem(), container.get());
        EXPECT_EQ(edge->secondAttribute(), attribute);
        EXPECT_EQ(edge->constant(), 0);
    }
    auto bottom = manager.bannerBottomConstraint();
    ASSERT_TRUE(bottom);
    EXPECT_EQ(bottom, constraintOf(*container, &manager, NSLayoutAttribute::Bottom));
    EXPECT_EQ(bottom->secondItem(),
        expected.stripAgainstSafeArea ? static_cast<const void*>(&container->safeAreaLayoutGuide()) : container.get());
    ASSERT_TRUE(manager.bannerHeightConstraint());
    // The height constraint has no second item, so it is a fixed constant that loads and failures
    // can change.
    EXPECT_EQ(manager.bannerHeightConstraint()->secondItem(), nullptr);
    EXPECT_EQ(manager.bannerHeight(), expected.stripHeight) << "a loaded banner keeps the strip at its content height";

    auto banner = manager.bannerView();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->requestedSize().width, expected.bannerSize.width);
    EXPECT_EQ(banner->requestedSize().height, expected.bannerSize.height);
    // A 320-wide request uses the phone unit and any other width uses the tablet unit.
    EXPECT_EQ(banner->adUnitId(),
        expected.bannerSize.width == 320 ? manager.phoneBannerUnitID() : manager.tabletBannerUnitID());
    EXPECT_EQ(AdMediationKit::lastConfiguration().adUnitIdForAppInitialization,
        expected.kitStartsWithTabletUnit ? manager.tabletBannerUnitID() : manager.phoneBannerUnitID());
    // Exactly one global mediation setting is passed, with its npa value set to "0".
    ASSERT_EQ(AdMediationKit::lastConfiguration().globalMediationSettings.size(), 1u);
    EXPECT_EQ(AdMediationKit::lastConfiguration().globalMediationSettings.front()->npa(), "0");

    auto button = manager.closeButton();
    ASSERT_TRUE(button);
    // The button is a sibling of the strip and the last subview, so it can stand over the strip's
    // top edge.
    EXPECT_EQ(button->superview(), container.get()) << "the button sits in the container, not in the strip";
    EXPECT_EQ(container->subviews().back(), button) << "brought to the front";
    // The size constraints are sought on the button itself; a closeSide of 0 expects none.
    auto width = constraintOf(*button, button.get(), NSLayoutAttribute::Width);
    if (expected.closeSide > 0) {
        ASSERT_TRUE(width);
        EXPECT_EQ(width->constant(), expected.closeSide);
        EXPECT_EQ(constraintOf(*button, button.get(), NSLayoutAttribute::Height)->constant(), expected.closeSide);
    } else {
        EXPECT_FALSE(width);
    }
    auto closeBottom = manager.closeButtonBottomConstraint();
    ASSERT_TRUE(closeBottom);
    EXPECT_EQ(closeBottom->constant(), expected.closeBottom);
    EXPECT_EQ(closeBottom->secondItem(),
        expected.closeAgainstSafeArea ? static_cast<const void*>(&container->safeAreaLayoutGuide()) : container.get());
    // The horizontal constraint is held by the container and ties the chosen button edge to the
    // banner's centre.
    auto horizontal = constraintOf(*container, button.get(), expected.closeEdge);
    ASSERT_TRUE(horizontal);
    EXPECT_EQ(horizontal->secondItem(), banner.get());
    EXPECT_EQ(horizontal->secondAttribute(), NSLayoutAttribute::CenterX);
    EXPECT_EQ(horizontal->constant(), expected.closeOffset);
}

// For the 320 banner, a right edge at +160, half of 320, puts the button's right edge on the
// banner's right edge. A left edge at +155 lets the button straddle that edge. On tablets, 354 is
// 10 points less than half of 728. Only the 1024-point tablet starts the kit with the tablet unit.
// The padOther row sets no size for the button.
INSTANTIATE_TEST_SUITE_P(DeviceClasses, AdManagerDeviceClassTests,
    testing::Values(DeviceClassCase { "phone568", "phone", 320, 568, "10.3", 50, { 320, 50 }, 25, -50, false,
                        NSLayoutAttribute::Right, 160, false, false },
        DeviceClassCase { "phone480", "phone", 320, 480, "9.3", 50, { 320, 50 }, 25, -50, false,
            NSLayoutAttribute::Right, 160, false, false },
        DeviceClassCase { "phone667", "phone", 375, 667, "13.3", 50, { 320, 50 }, 25, -45, false,
            NSLayoutAttribute::Left, 155, true, false },
        DeviceClassCase { "phone812", "phone", 375, 812, "13.3", 50, { 320, 50 }, 25, -45, true,
            NSLayoutAttribute::Left, 155, true, false },
        DeviceClassCase { "phone896", "phone", 414, 896, "12.4", 50, { 320, 50 }, 25, -45, true,
            NSLayoutAttribute::Left, 155, true, false },
        DeviceClassCase { "phoneOther", "phone", 390, 844, "14.0", 50, { 320, 50 }, 25, -45, false,
            NSLayoutAttribute::Left, 155, true, false },
        DeviceClassCase { "noIdiom", "", 375, 667, "13.3", 50, { 320, 50 }, 25, -45, false, NSLayoutAttribute::Left,
            155, true, false },
        DeviceClassCase { "pad1024", "pad", 768, 1024, "12.0", 90, { 728, 90 }, 25, -80, false, NSLayoutAttribute::Left,
            354, true, true },
        DeviceClassCase { "pad1366", "pad", 1024, 1366, "12.0", 90, { 728, 90 }, 35, -80, false,
            NSLayoutAttribute::Left, 354, true, false },
        DeviceClassCase { "pad1112", "pad", 834, 1112, "10.3", 90, { 728, 90 }, 35, -80, false, NSLayoutAttribute::Left,
            354, false, false },
        DeviceClassCase { "padOther", "pad", 820, 1180, "14.0", 90, { 728, 90 }, 0, -80, false, NSLayoutAttribute::Left,
            354, true, false }),
    [](const testing::TestParamInfo<DeviceClassCase>& info) { return std::string(info.param.name); });

// ----- Switched off ------------------------------------------------------------------------------------

TEST_F(AdManagerTests, DisabledAtLaunchInstallsNothingStartsNothingAndReadsAsZeroHeight)
{
    // Disabled before launch, nothing is built and the later chance for a full-screen advert
    // starts nothing either.
    disableAdvertising(true);
    launchAndSettle();
    for (auto& subview : drawer()->view()->subviews())
        EXPECT_FALSE(std::dynamic_pointer_cast<AdManager>(subview)) << "no strip in the container";
    EXPECT_EQ(ads().bannerHeight(), 0);
    EXPECT_FALSE(ads().bannerView());
    EXPECT_FALSE(ads().closeButton());
    // There is not even a reachability watcher, so a returning network cannot cause a load.
    EXPECT_FALSE(ads().reachInstance());
    ads().maybeShowInterstitial();
    settle();
    EXPECT_EQ(AdMediationKit::startCount(), 0);
    EXPECT_EQ(AdNetworkKit::initializeCount(), 0);
    EXPECT_EQ(snapshot().find("advertisement"), std::string::npos);
}

TEST_F(AdManagerTests, SwitchedOffWhileRunningStopsFullScreenAdsAndReloadsButKeepsTheShownBanner)
{
    // A limit of 100 gives every chance a load, so any missing load comes from the switch and not
    // from the draw.
    NSUserDefaults::standardUserDefaults()->setInteger(100, "interstitialLimit");
    launchAndSettle();
    ASSERT_FALSE(ads().bannerView()->isHidden());
    disableAdvertising(true);
    ads().maybeShowInterstitial();
    settle();
    EXPECT_EQ(ads().interstitial()->loadCount(), 0);

    // A banner load is first made to fail, so a reload after the network returns would show up in
    // bannerFailed.
    setDeviceSettings(Value(platform::Dictionary { { "adAvailable", false } }));
    ads().loadBanner();
    settle();
    ASSERT_TRUE(ads().bannerFailed());
    // The network is reported lost and then back, one check each, giving the watcher a return to
    // react to.
    setDeviceSettings(Value(platform::Dictionary { { "adAvailable", true }, { "network", false } }));
    ads().reachInstance()->check();
    setDeviceSettings(Value(platform::Dictionary { { "network", true } }));
    ads().reachInstance()->check();
    settle();
    EXPECT_TRUE(ads().bannerFailed()) << "no reload while advertising is off";
    // Switching off does not remove a banner already shown.
    EXPECT_NE(snapshot().find("[advertisement 320 x 50]"), std::string::npos) << "the old banner stays";
}

TEST_F(AdManagerTests, DisabledAtLaunchThenSwitchedOnStartsTheKitButShowsNothing)
{
    NSUserDefaults::standardUserDefaults()->setInteger(100, "interstitialLimit");
    disableAdvertising(true);
    launchAndSettle();
    // Switching on after launch makes the next chance start the kit once, but no strip is built
    // and no advert is presented.
    disableAdvertising(false);
    ads().maybeShowInterstitial();
    settle();
    EXPECT_EQ(AdMediationKit::startCount(), 1);
    ads().maybeShowInterstitial();
    settle();
    EXPECT_FALSE(presentedOverRoot());
    EXPECT_EQ(snapshot().find("advertisement"), std::string::npos);
}

// ----- Banner ------------------------------------------------------------------------------------------

TEST_F(AdManagerTests, TheFirstLoadShowsTheBannerAndFadesInTheCloseButton)
{
    launchWindow();
    // launchWindow alone queues the builders; the strip appears only after the run loop drains.
    EXPECT_EQ(snapshot().find("advertisement"), std::string::npos) << "nothing before the builders ran";
    platform::AnimationRecorder::shared().clear();
    settle();
    EXPECT_FALSE(ads().bannerView()->isHidden());
    EXPECT_EQ(ads().bannerView()->alpha(), 1);
    EXPECT_EQ(ads().closeButton()->alpha(), 1);
    EXPECT_FALSE(ads().bannerFailed());
    EXPECT_EQ(AdNetworkKit::initializeCount(), 1);
    auto animations = platform::AnimationRecorder::shared().records();
    // Exactly two 0.5-second animations run during settling, and both views end fully opaque.
    ASSERT_EQ(animations.size(), 2u);
    EXPECT_EQ(animations[0].duration, 0.5);
    EXPECT_EQ(animations[1].duration, 0.5);

    std::string text = snapshot();
    auto strip = text.find("[advertisement 320 x 50]");
    ASSERT_NE(strip, std::string::npos) << text;
    // Placement is checked in the text snapshot: strip below the page, the ✕ between the page and
    // the strip, and the strip on the screen's last line.
    EXPECT_LT(text.find("Runtime"), strip) << "the strip comes below the page";
    auto close = text.find("\u2715", text.find("Runtime"));
    EXPECT_LT(close, strip) << "the close button stands over the strip's top edge:\n" << text;
    EXPECT_TRUE(text.substr(text.find('\n', strip) + 1).starts_with("+====")) << "on the screen's last line:\n" << text;
}

TEST_F(AdManagerTests, AFailureCollapsesTheStripAndTheNetworksReturnLoadsAgain)
{
    // With no network at launch the load fails, the strip collapses to 0 and the button is fully
    // transparent.
    setDeviceSettings(Value(platform::Dictionary { { "network", false } }));
    launchAndSettle();
    EXPECT_TRUE(ads().bannerFailed());
    EXPECT_EQ(ads().bannerHeight(), 0);
    EXPECT_TRUE(ads().bannerView()->isHidden());
    EXPECT_EQ(ads().closeButton()->alpha(), 0);

    setDeviceSettings(Value(platform::Dictionary { { "network", true } }));
    // A second and a half lets the network's return be noticed and a new load be scheduled, and
    // settle then finishes that load.
    platform::RunLoop::main().runFor(1.5);
    settle();
    EXPECT_FALSE(ads().bannerFailed());
    EXPECT_EQ(ads().bannerHeight(), 50);
    EXPECT_FALSE(ads().bannerView()->isHidden());
}

TEST_F(AdManagerTests, AFailureAfterASuccessKeepsTheOldBannerVisibleAtZeroHeight)
{
    launchAndSettle();
    // A failure that comes after a success sets the height to 0 but leaves the banner and button
    // visible.
    setDeviceSettings(Value(platform::Dictionary { { "adAvailable", false } }));
    ads().loadBanner();
    settle();
    EXPECT_EQ(ads().bannerHeight(), 0);
    EXPECT_FALSE(ads().bannerView()->isHidden());
    EXPECT_EQ(ads().closeButton()->alpha(), 1);
}

TEST_F(AdManagerTests, AFailedKitStartIsRetriedByTheNextLoad)
{
    setDeviceSettings(Value(platform::Dictionary { { "adKitStarts", false } }));
    launchAndSettle();
    EXPECT_FALSE(ads().sdkStarting());
    EXPECT_TRUE(ads().sdkStartNeeded());
    int startsSoFar = AdMediationKit::startCount();
    // The kit fails to start both at launch and at the banner builder's own load, which makes two
    // starts.
    EXPECT_EQ(startsSoFar, 2) << "the launch and the banner builder's load each started it";
    setDeviceSettings(Value(platform::Dictionary { { "adKitStarts", true } }));
    ads().loadBanner();
    // Once a start is needed, a load starts the kit again instead of loading or scheduling a
    // retry.
    EXPECT_TRUE(ads().sdkStarting());
    EXPECT_FALSE(ads().bannerRetryTimer()) << "a start schedules no retry";
    settle();
    EXPECT_EQ(AdMediationKit::startCount(), startsSoFar + 1);
    EXPECT_TRUE(AdMediationKit::isSdkInitialized());
}

TEST_F(AdManagerTests, ALoadWhileTheKitStartsRetriesAfterHalfASecond)
{
    launchWindow();
    // Without settle the kit is still starting when the load is asked for.
    ASSERT_TRUE(ads().sdkStarting());
    ads().loadBanner();
    auto retry = ads().bannerRetryTimer();
    ASSERT_TRUE(retry);
    ads().loadBanner();
    // A second load while starting invalidates the first retry, so at most one timer is pending.
    EXPECT_FALSE(retry->isValid()) << "at most one retry is pending";
    settle();
    ASSERT_TRUE(ads().bannerView());
    EXPECT_EQ(ads().bannerView()->loadCount(), 1) << "the builder's own load";
    // Waiting past the half-second retry adds exactly one load, and the kit is never started a
    // second time.
    platform::RunLoop::main().runFor(0.6);
    settle();
    EXPECT_EQ(ads().bannerView()->loadCount(), 2);
    EXPECT_EQ(AdMediationKit::startCount(), 1);
}

// ----- Full-screen advertisements ----------------------------------------------------------------------

struct PercentCase {
    // The value stored as interstitialLimit, how many appearances are tried, and the loads
    // expected.
    long percent;
    int appearances;
    int expectedLoads;
};

class AdManagerPercentTests : public AdManagerTests, public testing::WithParamInterface<PercentCase> { };

TEST_P(AdManagerPercentTests, TheChanceDecidesTheLoads)
{
    NSUserDefaults::standardUserDefaults()->setInteger(GetParam().percent, "interstitialLimit");
    launchAndSettle();
    EXPECT_EQ(ads().interstitialPercent(), GetParam().percent);
    // Each appearance draws once; a presented advert is dismissed straight away so the next draw
    // is not blocked.
    for (int appearance = 0; appearance < GetParam().appearances; ++appearance) {
        ads().maybeShowInterstitial();
        settle();
        if (auto shown = presentedOverRoot())
            shown->dismissViewControllerAnimated(false);
    }
    EXPECT_EQ(ads().interstitial()->loadCount(), GetParam().expectedLoads);
    // Each load is also shown, so loads and shows are equal.
    EXPECT_EQ(ads().interstitial()->showCount(), GetParam().expectedLoads);
}

// 0 and -5 never load, while 100 and 250 load on every appearance, so values above 100 act as 100.
INSTANTIATE_TEST_SUITE_P(Chances, AdManagerPercentTests,
    testing::Values(
        PercentCase { 0, 20, 0 }, PercentCase { 100, 5, 5 }, PercentCase { 250, 3, 3 }, PercentCase { -5, 10, 0 }),
    [](const auto& info) {
        return testing_support::testName("Percent", info.param.percent, "Appearances", info.param.appearances);
    });

TEST_F(AdManagerTests, ALoadedFullScreenAdvertisementIsShownOverTheRoot)
{
    NSUserDefaults::standardUserDefaults()->setInteger(100, "interstitialLimit");
    launchAndSettle();
    ads().maybeShowInterstitial();
    settle();
    // On the default phone the presented controller is the full-screen advert, loaded with the
    // phone interstitial unit.
    ASSERT_TRUE(std::dynamic_pointer_cast<AdInterstitialViewController>(presentedOverRoot()));
    EXPECT_NE(snapshot().find("[full-screen advertisement] (advert close)"), std::string::npos)
        << "it says how to close it";
    EXPECT_EQ(ads().interstitial()->adUnitId(), ads().phoneInterstitialUnitID());
}

TEST_F(AdManagerTests, APageAppearingWhileTheKitStartsTakesItsChanceOnceItIsReady)
{
    NSUserDefaults::standardUserDefaults()->setInteger(100, "interstitialLimit");
    launchWindow();
    ASSERT_TRUE(ads().sdkStarting());
    // A chance taken while the kit starts is deferred by a timer, and a second chance replaces
    // that timer.
    ads().maybeShowInterstitial();
    auto first = ads().interstitialRetryTimer();
    ads().maybeShowInterstitial();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isValid()) << "a new retry replaces the pending one";
    settle();
    // After only draining, nothing is presented, because the retry waits half a second.
    EXPECT_FALSE(presentedOverRoot()) << "not before the half second";
    platform::RunLoop::main().runFor(0.6);
    settle();
    // The deferred chance loads once, not once per appearance.
    EXPECT_EQ(ads().interstitial()->loadCount(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<AdInterstitialViewController>(presentedOverRoot()));
}

TEST_F(AdManagerTests, NoFillShowsNothingAndTheNextAppearanceDrawsAgain)
{
    NSUserDefaults::standardUserDefaults()->setInteger(100, "interstitialLimit");
    launchAndSettle();
    // With no fill the appearance presents nothing, and the next one draws and loads again.
    setDeviceSettings(Value(platform::Dictionary { { "adAvailable", false } }));
    ads().maybeShowInterstitial();
    settle();
    EXPECT_FALSE(presentedOverRoot());
    setDeviceSettings(Value(platform::Dictionary { { "adAvailable", true } }));
    ads().maybeShowInterstitial();
    settle();
    EXPECT_TRUE(presentedOverRoot());
}

// ----- Consent, close button, offset -------------------------------------------------------------------

TEST_F(AdManagerTests, TheConsentDialogIsShownWhenAskedForAndItsDismissalRefreshesTheBanner)
{
    setDeviceSettings(Value(platform::Dictionary { { "adConsentRequired", true } }));
    launchAndSettle();
    // When consent is required, the dialog is presented over the root during settling, before any
    // banner refresh.
    auto dialog = std::dynamic_pointer_cast<AdConsentViewController>(presentedOverRoot());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(ads().bannerView()->refreshCount(), 0);
    dialog->answer(false);
    settle();
    EXPECT_FALSE(presentedOverRoot());
    // Dismissing the dialog refreshes the banner exactly once.
    EXPECT_EQ(ads().bannerView()->refreshCount(), 1);
}

TEST_F(AdManagerTests, AConsentDialogThatCannotLoadIsNotShown)
{
    // Without a network the dialog cannot load, so it is never presented.
    setDeviceSettings(Value(platform::Dictionary { { "adConsentRequired", true }, { "network", false } }));
    launchAndSettle();
    EXPECT_FALSE(presentedOverRoot());
}

TEST_F(AdManagerTests, TheCloseButtonLogsAndOpensThePromotedAppButKeepsTheAdvertisement)
{
    launchAndSettle();
    // Events are cleared first so the tap's event is the only one recorded.
    AnalyticsKit::clearRecordedEvents();
    ads().closeButton()->tap();
    auto events = AnalyticsKit::recordedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "view_item");
    EXPECT_EQ(events[0].parameters["item_id"], "id-ViewItem-CloseAdButton tapped");
    EXPECT_EQ(events[0].parameters["item_name"], "CloseAdButton tapped");
    EXPECT_EQ(events[0].parameters["item_category"], "User-Interaction");
    // The tap opens the promoted app's store page, which the test device writes to its opened-URLs
    // log.
    EXPECT_EQ(platform::readFile("/.device/opened-urls.log").value_or(""), "https://apps.apple.com/app/id1000000000\n");
    // The tap logs and opens the page, but it does not hide the banner.
    EXPECT_FALSE(ads().bannerView()->isHidden());
}

// A device shape, the bottom offset applied, and the close button's expected bottom constant.
struct OffsetCase {
    const char* idiom;
    int height;
    double offset;
    double closeBottom;
};

class AdManagerOffsetTests : public AdManagerTests, public testing::WithParamInterface<OffsetCase> { };

TEST_P(AdManagerOffsetTests, TheOffsetMovesTheStripAndTheCloseButton)
{
    setDeviceSettings(
        Value(platform::Dictionary { { "idiom", GetParam().idiom }, { "screenHeight", GetParam().height } }));
    launchAndSettle();
    platform::AnimationRecorder::shared().clear();
    // The offset is applied after settling, so the single recorded 0.25-second animation belongs
    // to it.
    ads().setBannerBottomOffset(GetParam().offset);
    EXPECT_EQ(ads().bannerBottomConstraint()->constant(), GetParam().offset);
    EXPECT_EQ(ads().closeButtonBottomConstraint()->constant(), GetParam().closeBottom);
    auto animations = platform::AnimationRecorder::shared().records();
    ASSERT_EQ(animations.size(), 1u);
    EXPECT_EQ(animations[0].duration, 0.25);
}

// The button's bottom is its base plus the offset: -45 on taller phones, -50 on the 568 phone and
// -80 on the tablet. So -44 gives -89, -94 and -124, and an offset of 0 leaves the base.
INSTANTIATE_TEST_SUITE_P(Offsets, AdManagerOffsetTests,
    testing::Values(OffsetCase { "phone", 667, -44, -89 }, OffsetCase { "phone", 667, 0, -45 },
        OffsetCase { "phone", 568, -44, -94 }, OffsetCase { "pad", 1024, -44, -124 },
        OffsetCase { "phone", 812, -44, -89 }),
    [](const auto& info) {
        return testing_support::testName(info.param.idiom, info.param.height, "Offset", info.param.offset);
    });

}
