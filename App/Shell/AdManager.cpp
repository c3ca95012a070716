/*
 * Runs the app's advertising as one shared view, made by create through sharedInstance. When the
 * settings file leaves advertising on, create reads the ad units from the bundle, watches the
 * network and starts the mediation kit. createCloseButton must run before createBannerView,
 * because the banner setup only places a close button that already exists and has a superview.
 * Banner and interstitial requests wait for the kit: with no start in flight they start it, with
 * one in flight they poll every 0.5 s through a one-shot timer. Load callbacks resize the strip
 * and fade it in, and a failed load collapses it until the network comes back.
 */
#include "AdManager.h"

#include "AppDelegate.h"
#include "Engine/StringUtilities.h"
#include "Engine/SystemVersion.h"

#include <SettingsFile.h>

#include <AdMediationKit/AdMediationKit.h>
#include <AdNetworkKit/AdNetworkKit.h>
#include <Analytics/AnalyticsKit.h>
#include <Base/PropertyList.h>
#include <Base/SharedInstance.h>
#include <FlatColors/FlatColors.h>
#include <Foundation/Dispatch.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSTimer.h>
#include <Foundation/NSUserDefaults.h>
#include <Reachability/Reachability.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIScreen.h>
#include <UIKit/UIViewController.h>
#include <UIKit/UIWindow.h>

#include <algorithm>
#include <random>

namespace {

platform::SharedInstance<AdManager> s_sharedAdManager { &AdManager::resetSharedInstanceForTesting };

// "interstitialLimit", the remote settings' share of full-screen advertisements.
constexpr const char* InterstitialLimitKey = "aW50ZXJzdGl0aWFsTGltaXQ=";
constexpr const char* CloseAdImageName = "CloseAdIcon-25.png";

// The file is read anew on every call, so a changed switch counts at the next check; a file that
// cannot be read counts as advertising on.
bool adDisabled()
{
    auto settings = platform::readDictionary(kSettingsFilePath);
    return settings && (*settings)[SettingsKey::adDisabled].boolValue();
}

// The deployment's advertising configuration; a missing or non-text entry keeps the default.
std::string configuration(const char* key, const char* fallback)
{
    if (auto bundle = NSBundle::mainBundle()) {
        const platform::Value& value = bundle->infoDictionary()["AdConfiguration"][key];
        // An empty string also keeps the default, as does a missing main bundle.
        if (value.isString() && !value.stringValue().empty())
            return value.stringValue();
    }
    return fallback;
}

// An unknown idiom counts as a phone, so phone sizes and units are the fallback.
bool isPhone()
{
    auto idiom = UIDevice::currentDevice()->userInterfaceIdiom();
    return !idiom || *idiom == UIUserInterfaceIdiom::Phone;
}

// Null when there is no key window; callers pass that null on as is.
std::shared_ptr<UIViewController> keyRootViewController()
{
    auto window = UIApplication::sharedApplication().keyWindow();
    return window ? window->rootViewController() : nullptr;
}

}

// Hands create to the slot as the factory for when no manager is registered.
std::shared_ptr<AdManager> AdManager::sharedInstance() { return s_sharedAdManager.get(&create); }

std::shared_ptr<AdManager> AdManager::create()
{
    auto manager = std::make_shared<AdManager>();
    // Set even with advertising off, because the interstitial share below is always read.
    manager->m_defaults = NSUserDefaults::standardUserDefaults();
    if (!adDisabled()) {
        manager->startReachability();
        manager->m_phoneBannerUnitID = configuration("PhoneBannerUnitID", "5c1f6a3b8e2d4f7091a6b3c8d2e4f601");
        manager->m_tabletBannerUnitID = configuration("TabletBannerUnitID", "8a7d2c4e6f1b3a5098c7d6e5f4a3b202");
        manager->m_phoneInterstitialUnitID
            = configuration("PhoneInterstitialUnitID", "3e9b1d7f5a2c4e6081b9d3f7a5c1e403");
        manager->m_tabletInterstitialUnitID
            = configuration("TabletInterstitialUnitID", "d4b6f8a1c3e5a7092b4d6f8a1c3e5704");
        // Skips the start when the kit is already up or a start is in flight.
        if (manager->sdkStartNeeded())
            manager->startAdSdk();
    }
    // A missing key reads as 0, and a share of 0 never shows an interstitial.
    manager->m_interstitialPercent = long(manager->m_defaults->integerForKey(base64Decoded(InterstitialLimitKey)));
    return s_sharedAdManager.registered(manager);
}

AdManager::AdManager()
    : UIView(CGRectZero)
{
    // Clear, so whatever lies behind the strip shows where the banner does not cover it.
    setBackgroundColor(UIColor::clearColor());
}

void AdManager::resetSharedInstanceForTesting()
{
    // Stops the notifier and cancels both retry timers, so nothing of the dropped manager keeps
    // firing.
    if (auto manager = s_sharedAdManager.take()) {
        if (manager->m_reachInstance)
            manager->m_reachInstance->stopNotifier();
        if (manager->m_bannerRetryTimer)
            manager->m_bannerRetryTimer->invalidate();
        if (manager->m_interstitialRetryTimer)
            manager->m_interstitialRetryTimer->invalidate();
    }
}

void AdManager::startAdSdk()
{
    // Set before the kit call, so sdkStartNeeded answers false during the start and loadBanner and
    // maybeShowInterstitial poll instead of starting again.
    m_sdkStarting = true;
    AdNetworkKit::initialize();
    auto settings = std::make_shared<AdMediationNetworkSettings>();
    settings->setNpa("0");
    // Only a tablet whose longer side is exactly 1024 starts with the tablet banner unit; a 1366
    // tablet starts with the phone unit.
    bool tabletUnit = !isPhone() && longerScreenSide() == 1024;
    AdMediationConfiguration configuration {
        tabletUnit ? m_tabletBannerUnitID : m_phoneBannerUnitID,
        { settings },
    };
    std::weak_ptr<AdManager> weakSelf = self();
    AdMediationKit::startWithConfiguration(configuration, [weakSelf] {
        // The consent check and dialog run on the main queue because they present UI.
        dispatch_async(dispatch_get_main_queue(), [weakSelf] {
            if (!AdMediationKit::shouldShowConsentDialog())
                return;
            AdMediationKit::loadConsentDialog([weakSelf](std::optional<std::string> error) {
                if (error)
                    return;
                // Once the dialog is dismissed, an existing banner is forced to refresh.
                AdMediationKit::showConsentDialogFromViewController(keyRootViewController(), nullptr, [weakSelf] {
                    auto manager = weakSelf.lock();
                    if (manager && manager->m_bannerView)
                        manager->m_bannerView->forceRefreshAd();
                });
            });
        });
        // Cleared as soon as the kit reports its start, whether or not a consent dialog follows.
        if (auto manager = weakSelf.lock())
            manager->m_sdkStarting = false;
    });
}

bool AdManager::sdkStartNeeded() const { return !AdMediationKit::isSdkInitialized() && !m_sdkStarting; }

void AdManager::startReachability()
{
    m_reachInstance = Reachability::reachabilityWithHostname(configuration("ReachabilityHost", "www.example.com"));
    // Mobile data counts as reachable, not only Wi-Fi.
    m_reachInstance->setReachableOnWWAN(true);
    std::weak_ptr<AdManager> weakSelf = self();
    m_reachInstance->setReachableBlock([weakSelf](Reachability&) {
        dispatch_async(dispatch_get_main_queue(), [weakSelf] {
            auto manager = weakSelf.lock();
            // Reloads only after a failed banner load, and only while advertising is still on.
            if (manager && manager->m_bannerFailed && !adDisabled())
                manager->loadBanner();
        });
    });
    m_reachInstance->startNotifier();
}

void AdManager::createCloseButton()
{
    m_closeButton = UIButton::buttonWithType(UIButtonType::Custom);
    if (auto image = UIImage::imageNamed(CloseAdImageName))
        m_closeButton->setImage(
            image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate), UIControlStateNormal);
    m_closeButton->setTintColor(platform::flatColor(platform::FlatColorName::Black));
    m_closeButton->setTranslatesAutoresizingMaskIntoConstraints(false);

    double side = 0;
    double longer = longerScreenSide();
    // Phones and 1024 tablets get 25 points, 1112 and 1366 tablets 35; any other tablet size gets
    // no size constraints.
    if (isPhone() || longer == 1024)
        side = 25;
    else if (longer == 1112 || longer == 1366)
        side = 35;
    if (side > 0) {
        m_closeButton->addConstraint(NSLayoutConstraint::constraintWithItem(m_closeButton.get(),
            NSLayoutAttribute::Width, NSLayoutRelation::Equal, nullptr, NSLayoutAttribute::NotAnAttribute, 1, side));
        m_closeButton->addConstraint(NSLayoutConstraint::constraintWithItem(m_closeButton.get(),
            NSLayoutAttribute::Height, NSLayoutRelation::Equal, nullptr, NSLayoutAttribute::NotAnAttribute, 1, side));
    }
    std::weak_ptr<AdManager> weakSelf = self();
    m_closeButton->addTarget(
        [weakSelf] {
            if (auto manager = weakSelf.lock())
                manager->closeAdTapped();
        },
        UIControlEventTouchUpInside);
    // Invisible until the first banner loads; bannerDidLoad fades it in.
    m_closeButton->setAlpha(0);
    // Without a container the button gets no superview, and createBannerView then adds no
    // constraints for it.
    if (auto container = containerView())
        container->addSubview(m_closeButton);
}

void AdManager::createBannerView()
{
    bool phone = isPhone();
    // Starting sizes only; bannerDidLoad replaces them with the delivered content size.
    CGSize size = phone ? CGSize { 320, 50 } : CGSize { 728, 90 };
    m_bannerView = std::make_shared<AdBannerView>(phone ? m_phoneBannerUnitID : m_tabletBannerUnitID, size);
    m_bannerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_bannerView->setBackgroundColor(UIColor::clearColor());
    m_bannerView->setDelegate(std::static_pointer_cast<AdBannerViewDelegate>(self()));
    // Stays hidden until bannerDidLoad reveals it.
    m_bannerView->setHidden(true);
    addSubview(m_bannerView);

    m_adSizeWidthConstraint = NSLayoutConstraint::constraintWithItem(m_bannerView.get(), NSLayoutAttribute::Width,
        NSLayoutRelation::Equal, nullptr, NSLayoutAttribute::NotAnAttribute, 1, size.width);
    m_adSizeHeightConstraint = NSLayoutConstraint::constraintWithItem(m_bannerView.get(), NSLayoutAttribute::Height,
        NSLayoutRelation::Equal, nullptr, NSLayoutAttribute::NotAnAttribute, 1, size.height);
    addConstraints({
        m_adSizeWidthConstraint,
        m_adSizeHeightConstraint,
        NSLayoutConstraint::constraintWithItem(m_bannerView.get(), NSLayoutAttribute::Bottom, NSLayoutRelation::Equal,
            this, NSLayoutAttribute::Bottom, 1, 0),
        NSLayoutConstraint::constraintWithItem(m_bannerView.get(), NSLayoutAttribute::CenterX, NSLayoutRelation::Equal,
            this, NSLayoutAttribute::CenterX, 1, 0),
    });

    auto container = containerView();
    if (m_closeButton && container) {
        double longer = longerScreenSide();
        NSLayoutItem bottomItem = container.get();
        // Default: 45 points above the container's bottom, left edge 155 right of the banner's
        // centre. On a 320-wide phone banner the small-phone offset of 160 puts the right edge
        // exactly at the banner's right edge.
        double bottom = -45;
        NSLayoutAttribute edge = NSLayoutAttribute::Left;
        double offset = 155;
        if (phone && longer <= 568) {
            bottom = -50;
            edge = NSLayoutAttribute::Right;
            offset = 160;
        } else if (phone && (longer == 812 || longer == 896)) {
            // Phones with a longer side of 812 or 896 measure from the safe area instead of the
            // container.
            bottomItem = &container->safeAreaLayoutGuide();
        } else if (!phone) {
            bottom = -80;
            offset = 354;
        }
        m_closeButtonBottomConstraint = NSLayoutConstraint::constraintWithItem(m_closeButton.get(),
            NSLayoutAttribute::Bottom, NSLayoutRelation::Equal, bottomItem, NSLayoutAttribute::Bottom, 1, bottom);
        // The constraints belong to the button's superview, which is the container when
        // createCloseButton found one.
        if (auto* superview = m_closeButton->superview()) {
            superview->addConstraints({
                m_closeButtonBottomConstraint,
                NSLayoutConstraint::constraintWithItem(m_closeButton.get(), edge, NSLayoutRelation::Equal,
                    m_bannerView.get(), NSLayoutAttribute::CenterX, 1, offset),
            });
        }
    }

    // Lays the banner out at its constrained size before the first load request.
    m_bannerView->setNeedsLayout();
    m_bannerView->layoutIfNeeded();
    loadBanner();
    createInterstitial();
    // Brought to the front so the banner views added since do not cover it.
    if (m_closeButton) {
        if (auto* superview = m_closeButton->superview())
            superview->bringSubviewToFront(m_closeButton);
    }
}

void AdManager::createInterstitial()
{
    m_interstitial = nullptr;
    m_interstitial = AdInterstitialController::interstitialControllerForAdUnitId(
        isPhone() ? m_phoneInterstitialUnitID : m_tabletInterstitialUnitID);
    m_interstitial->setDelegate(std::static_pointer_cast<AdInterstitialControllerDelegate>(self()));
}

void AdManager::loadBanner()
{
    // A missing banner view makes this a no-op once the kit is up.
    if (AdMediationKit::isSdkInitialized()) {
        if (m_bannerView)
            m_bannerView->loadAd();
        return;
    }
    if (sdkStartNeeded()) {
        startAdSdk();
        return;
    }
    // Only one poll is ever pending; a new request replaces the old timer.
    if (m_bannerRetryTimer)
        m_bannerRetryTimer->invalidate();
    std::weak_ptr<AdManager> weakSelf = self();
    m_bannerRetryTimer = NSTimer::scheduledTimerWithTimeInterval(0.5, false, [weakSelf](NSTimer&) {
        if (auto manager = weakSelf.lock())
            manager->loadBanner();
    });
}

void AdManager::maybeShowInterstitial()
{
    if (adDisabled())
        return;
    if (AdMediationKit::isSdkInitialized()) {
        // Seeded once and shared by all calls.
        static std::mt19937 generator { std::random_device {}() };
        // A share of 30 loads on draws 0 to 29, a 30% chance; 100 or more always loads, 0 never.
        long draw = long(std::uniform_int_distribution<int>(0, 99)(generator));
        // With advertising off at launch there is no controller to load: nothing shows before the next launch.
        if (m_interstitialPercent > draw && m_interstitial)
            m_interstitial->loadAd();
        return;
    }
    // A start in flight: poll again in 0.5 s, and draw only once the kit is up.
    if (!sdkStartNeeded()) {
        if (m_interstitialRetryTimer)
            m_interstitialRetryTimer->invalidate();
        std::weak_ptr<AdManager> weakSelf = self();
        m_interstitialRetryTimer = NSTimer::scheduledTimerWithTimeInterval(0.5, false, [weakSelf](NSTimer&) {
            if (auto manager = weakSelf.lock())
                manager->maybeShowInterstitial();
        });
        return;
    }
    startAdSdk();
}

void AdManager::interstitialDidLoad(AdInterstitialController& interstitial)
{
    // Shows as soon as it loads, over the key window's root controller; an ad that is not ready is
    // dropped.
    if (interstitial.ready())
        interstitial.showFromViewController(keyRootViewController());
}

void AdManager::bannerDidLoad(AdBannerView& banner)
{
    // Clears the flag so the reachability handler no longer reloads.
    m_bannerFailed = false;
    CGSize size = banner.adContentSize();
    if (m_adSizeWidthConstraint && m_adSizeWidthConstraint->constant() != size.width)
        m_adSizeWidthConstraint->setConstant(size.width);
    if (m_adSizeHeightConstraint && m_adSizeHeightConstraint->constant() != size.height)
        m_adSizeHeightConstraint->setConstant(size.height);
    // The strip's height follows the banner's; the constraint is handed in through
    // setBannerHeightConstraint.
    if (m_bannerHeightConstraint && m_bannerHeightConstraint->constant() != size.height)
        m_bannerHeightConstraint->setConstant(size.height);
    // Only the first successful load fades the banner in; later loads find it already shown.
    if (banner.isHidden()) {
        banner.setAlpha(0);
        banner.setHidden(false);
        if (m_closeButton)
            m_closeButton->setHidden(false);
        std::weak_ptr<UIView> weakBanner = banner.weak_from_this();
        UIView::animateWithDuration(0.5, [weakBanner] {
            if (auto shown = weakBanner.lock())
                shown->setAlpha(1);
        });
    }
    // The close button fades in once, on the first load that finds it still invisible.
    if (m_closeButton && m_closeButton->alpha() == 0) {
        auto button = m_closeButton;
        UIView::animateWithDuration(0.5, [button] { button->setAlpha(1); });
    }
}

void AdManager::bannerDidFailToLoad(AdBannerView&, const std::string&)
{
    // Collapses the strip to 0, which bannerHeight reports to the screens, until a reload
    // succeeds.
    m_bannerFailed = true;
    if (m_bannerHeightConstraint)
        m_bannerHeightConstraint->setConstant(0);
}

std::shared_ptr<UIViewController> AdManager::viewControllerForPresentingModalView() { return keyRootViewController(); }

void AdManager::openPromotedApp()
{
    UIApplication::sharedApplication().openURL(
        configuration("PromotedAppURL", "https://apps.apple.com/app/id1000000000"));
}

void AdManager::closeAdTapped()
{
    std::string name = "CloseAdButton tapped";
    // The item id comes out as "id-ViewItem-CloseAdButton tapped"; after logging, the tap opens
    // the promoted app.
    AnalyticsKit::logEvent("view_item",
        {
            { "item_id", platform::stringWithFormat("id-ViewItem-%s", name.c_str()) },
            { "item_name", name },
            { "item_category", "User-Interaction" },
        });
    openPromotedApp();
}

void AdManager::setBannerBottomOffset(double offset)
{
    if (m_bannerBottomConstraint)
        m_bannerBottomConstraint->setConstant(offset);
    if (m_closeButtonBottomConstraint) {
        bool phone = isPhone();
        // Same bottoms as createBannerView: an offset of -20 puts a tablet's button at -100, a
        // small phone's at -70.
        double shift = phone && longerScreenSide() <= 568 ? -50 : !phone ? -80 : -45;
        m_closeButtonBottomConstraint->setConstant(offset + shift);
    }
    std::weak_ptr<UIView> weakSelf = weak_from_this();
    std::weak_ptr<UIView> weakButton = m_closeButton;
    // Both superviews are laid out, since the button sits in the container rather than in the
    // strip; weak captures keep a dropped view from being held alive.
    UIView::animateWithDuration(0.25, [weakSelf, weakButton] {
        if (auto manager = weakSelf.lock(); manager && manager->superview())
            manager->superview()->layoutIfNeeded();
        if (auto button = weakButton.lock(); button && button->superview())
            button->superview()->layoutIfNeeded();
    });
}
