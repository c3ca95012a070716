/*
 * Tests the ad mediation kit on a simulated device. Each test sets device settings through the
 * fixture, drives the kit, a banner or an interstitial, then drains the main run loop so deferred
 * callbacks fire before the results are checked. A parameterized suite checks banner fill across
 * start state and network and advertisement settings. Other tests cover consent, an interstitial
 * that blocks screen commands until "advert close", and reachability callbacks on network changes.
 * Callback counts live in plain ints captured by reference.
 */
#include "Support/DeviceFixture.h"

#include <AdMediationKit/AdBannerView.h>
#include <AdMediationKit/AdInterstitialController.h>
#include <AdMediationKit/AdMediationKit.h>
#include <Base/RunLoop.h>
#include <CommandLoop/HostCommands.h>
#include <Reachability/Reachability.h>
#include <Screen/ScreenCommands.h>
#include <UIKit/UIWindow.h>

#include <Support/TestNames.h>
#include <gtest/gtest.h>

namespace {

using platform::Value;

// Counts load outcomes so a test can require exactly one report, either a load or a failure, after
// the run loop is drained.
struct BannerDelegate : AdBannerViewDelegate {
    void bannerDidLoad(AdBannerView&) override { ++loads; }
    void bannerDidFailToLoad(AdBannerView&, const std::string&) override { ++failures; }
    std::shared_ptr<UIViewController> viewControllerForPresentingModalView() override { return nullptr; }
    int loads { 0 };
    int failures { 0 };
};

// started chooses whether start() runs before loading, settings are applied as device settings
// first, and filled is the expected outcome.
struct FillCase {
    bool started;
    Value settings;
    bool filled;
};

class AdMediationKitTests : public testing_support::DeviceFixture, public testing::WithParamInterface<FillCase> {
protected:
    // The completion must not run synchronously; only runPending delivers it, which both
    // expectations pin down.
    void start()
    {
        bool done = false;
        AdMediationKit::startWithConfiguration({ "unit", {} }, [&] { done = true; });
        EXPECT_FALSE(done) << "the completion comes after the call returns";
        platform::RunLoop::main().runPending();
        EXPECT_TRUE(done);
    }
};

TEST_P(AdMediationKitTests, ABannerIsFilledOnlyWithAStartedKitANetworkAndAnAdvertisement)
{
    setDeviceSettings(GetParam().settings);
    if (GetParam().started)
        start();
    auto delegate = std::make_shared<BannerDelegate>();
    auto banner = std::make_shared<AdBannerView>("unit", CGSize { 320, 50 });
    banner->setDelegate(delegate);
    banner->loadAd();
    // Nothing is reported before the run loop is drained, so banner results are delivered
    // asynchronously.
    EXPECT_EQ(delegate->loads + delegate->failures, 0);
    platform::RunLoop::main().runPending();
    EXPECT_EQ(delegate->loads, GetParam().filled ? 1 : 0);
    EXPECT_EQ(delegate->failures, GetParam().filled ? 0 : 1);
    // A filled banner shows a placeholder carrying its 320 x 50 size; an unfilled one shows
    // nothing.
    EXPECT_EQ(banner->snapshotText(), GetParam().filled ? "[advertisement 320 x 50]" : "");
}

// The first case is the only one that fills; every other case breaks one condition: kit not
// started, network off, no advertisement, or kit start failing.
INSTANTIATE_TEST_SUITE_P(Fill, AdMediationKitTests,
    testing::Values(FillCase { true, platform::Dictionary {}, true },
        FillCase { false, platform::Dictionary {}, false },
        FillCase { true, platform::Dictionary { { "network", false } }, false },
        FillCase { true, platform::Dictionary { { "adAvailable", false } }, false },
        FillCase { true, platform::Dictionary { { "adKitStarts", false } }, false }),
    [](const auto& info) {
        // The name is built from the start state plus each setting; for example, the third case
        // gives "Started_networkOff", and an empty dictionary leaves just "Started" or
        // "NotStarted".
        std::string name = info.param.started ? "Started" : "NotStarted";
        for (const auto& [key, value] : *info.param.settings.dictionary())
            name += "_" + key + (value.boolValue() ? "On" : "Off");
        return testing_support::testName(name);
    });

TEST_F(AdMediationKitTests, ConsentIsAskedUntilAnswered)
{
    // With consent required, the dialog is wanted until an answer is recorded, after which it is
    // not.
    setDeviceSettings(platform::Dictionary { { "adConsentRequired", true } });
    EXPECT_TRUE(AdMediationKit::shouldShowConsentDialog());
    AdMediationKit::recordConsentAnswer();
    EXPECT_FALSE(AdMediationKit::shouldShowConsentDialog());
}

// The full-screen advertisement covers the page: the side menu's commands do not reach beneath it, and
// "advert close" ends it.
TEST_F(AdMediationKitTests, AShownAdvertisementIsClosedByItsCommandAndKeepsCommandsOffThePageBeneath)
{
    start();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    auto page = std::make_shared<UIViewController>();
    window->setRootViewController(page);
    window->makeKeyAndVisible();
    auto advert = AdInterstitialController::interstitialControllerForAdUnitId("unit");
    advert->loadAd();
    platform::RunLoop::main().runPending();
    ASSERT_TRUE(advert->ready());
    advert->showFromViewController(page);
    ASSERT_TRUE(std::dynamic_pointer_cast<AdInterstitialViewController>(page->presentedViewController()));

    auto& commands = platform::HostCommands::shared();
    // The screen's commands find nothing of the page on it, and say why.
    platform::installScreenCommands();
    // Each command still returns true from run while printing to stderr why it did nothing.
    for (const char* line : { "scroll down", "swipe left", "press Tap here", "tap 1", "bar right" }) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(commands.run(line));
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("a full-screen advertisement is shown; close it with \"advert close\""), std::string::npos)
            << line << "\n"
            << said;
    }
    // blockedByCover reports the cover with a "menu:" prefix and adds one to the host's failure
    // count.
    size_t failures = commands.failureCount();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(platform::blockedByCover("menu"));
    std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(commands.failureCount(), failures + 1);
    EXPECT_NE(
        error.find("menu: a full-screen advertisement is shown; close it with \"advert close\""), std::string::npos)
        << error;
    EXPECT_TRUE(commands.run("advert close"));
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_FALSE(platform::blockedByCover("menu"));
    // With nothing left to close, this second close counts as one more failure; its return value
    // is not checked.
    commands.run("advert close");
    EXPECT_EQ(commands.failureCount(), failures + 2) << "nothing left to close";
}

TEST_F(AdMediationKitTests, TheReachabilityMonitorReportsEachChangeOfTheNetwork)
{
    auto monitor = Reachability::reachabilityWithHostname("www.example.com");
    int reachable = 0;
    int unreachable = 0;
    monitor->setReachableBlock([&](Reachability&) { ++reachable; });
    monitor->setUnreachableBlock([&](Reachability&) { ++unreachable; });
    monitor->startNotifier();
    // startNotifier reports the state it finds at once, before any run-loop time passes.
    EXPECT_EQ(reachable, 1) << "the state found at the start";
    platform::RunLoop::main().runFor(3);
    EXPECT_EQ(reachable, 1) << "no change, no call";
    setDeviceSettings(platform::Dictionary { { "network", false } });
    // Waits just over a second so the change of network setting is reported before the count is
    // checked.
    platform::RunLoop::main().runFor(1.1);
    EXPECT_EQ(unreachable, 1);
    setDeviceSettings(platform::Dictionary { { "network", true } });
    platform::RunLoop::main().runFor(1.1);
    EXPECT_EQ(reachable, 2);
    monitor->stopNotifier();
}

}
