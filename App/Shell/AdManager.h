#pragma once

// The app's advertising: a transparent strip pinned to the bottom of the side drawer's view that
// holds the mediation kit's banner, a close-ad button beside it, and a chance of a full-screen
// advertisement each time a page comes on screen. The settings file's "adDisabled" switches all of
// it off. The ad units, the promoted app's address and the watched host come from the app bundle's
// Info.plist ("AdConfiguration"), with built-in defaults.

#include <AdMediationKit/AdBannerView.h>
#include <AdMediationKit/AdInterstitialController.h>
#include <UIKit/UIButton.h>
#include <UIKit/UIView.h>

#include <memory>
#include <string>

class NSTimer;
class NSUserDefaults;
class Reachability;

class AdManager : public UIView, public AdBannerViewDelegate, public AdInterstitialControllerDelegate {
public:
    static std::shared_ptr<AdManager> sharedInstance();
    // Creates a manager and registers it as the shared one.
    static std::shared_ptr<AdManager> create();
    AdManager();

    void startAdSdk();
    void startReachability();
    void createCloseButton();
    void createBannerView();
    void createInterstitial();
    void maybeShowInterstitial();
    void loadBanner();
    bool sdkStartNeeded() const;
    void interstitialDidLoad(AdInterstitialController&) override;
    void bannerDidLoad(AdBannerView&) override;
    void bannerDidFailToLoad(AdBannerView&, const std::string& error) override;
    std::shared_ptr<UIViewController> viewControllerForPresentingModalView() override;
    void openPromotedApp();
    void closeAdTapped();
    void setBannerBottomOffset(double offset);

    std::shared_ptr<NSUserDefaults> defaults() const { return m_defaults; }
    std::shared_ptr<Reachability> reachInstance() const { return m_reachInstance; }
    std::shared_ptr<AdBannerView> bannerView() const { return m_bannerView; }
    std::shared_ptr<AdInterstitialController> interstitial() const { return m_interstitial; }
    const std::string& phoneBannerUnitID() const { return m_phoneBannerUnitID; }
    const std::string& tabletBannerUnitID() const { return m_tabletBannerUnitID; }
    const std::string& phoneInterstitialUnitID() const { return m_phoneInterstitialUnitID; }
    const std::string& tabletInterstitialUnitID() const { return m_tabletInterstitialUnitID; }
    bool bannerFailed() const { return m_bannerFailed; }
    bool sdkStarting() const { return m_sdkStarting; }
    std::shared_ptr<NSTimer> bannerRetryTimer() const { return m_bannerRetryTimer; }
    std::shared_ptr<NSTimer> interstitialRetryTimer() const { return m_interstitialRetryTimer; }
    long interstitialPercent() const { return m_interstitialPercent; }
    void setInterstitialPercent(long percent) { m_interstitialPercent = percent; }
    std::shared_ptr<NSLayoutConstraint> bannerHeightConstraint() const { return m_bannerHeightConstraint; }
    void setBannerHeightConstraint(std::shared_ptr<NSLayoutConstraint> c) { m_bannerHeightConstraint = std::move(c); }
    std::shared_ptr<NSLayoutConstraint> adSizeWidthConstraint() const { return m_adSizeWidthConstraint; }
    std::shared_ptr<NSLayoutConstraint> adSizeHeightConstraint() const { return m_adSizeHeightConstraint; }
    std::shared_ptr<NSLayoutConstraint> bannerBottomConstraint() const { return m_bannerBottomConstraint; }
    void setBannerBottomConstraint(std::shared_ptr<NSLayoutConstraint> c) { m_bannerBottomConstraint = std::move(c); }
    std::shared_ptr<NSLayoutConstraint> closeButtonBottomConstraint() const { return m_closeButtonBottomConstraint; }
    std::shared_ptr<UIButton> closeButton() const { return m_closeButton; }
    std::shared_ptr<UIView> containerView() const { return m_containerView.lock(); }
    void setContainerView(const std::shared_ptr<UIView>& view) { m_containerView = view; }

    // The strip's height as the screens read it: 0 without a height constraint (advertising off).
    double bannerHeight() const { return m_bannerHeightConstraint ? m_bannerHeightConstraint->constant() : 0; }

    // Forgets the shared manager; for tests.
    static void resetSharedInstanceForTesting();

private:
    std::shared_ptr<AdManager> self() { return std::static_pointer_cast<AdManager>(shared_from_this()); }

    std::shared_ptr<NSUserDefaults> m_defaults;
    std::shared_ptr<Reachability> m_reachInstance;
    std::shared_ptr<AdBannerView> m_bannerView;
    std::shared_ptr<AdInterstitialController> m_interstitial;
    std::string m_phoneBannerUnitID;
    std::string m_tabletBannerUnitID;
    std::string m_phoneInterstitialUnitID;
    std::string m_tabletInterstitialUnitID;
    bool m_bannerFailed { false };
    bool m_sdkStarting { false };
    std::shared_ptr<NSTimer> m_bannerRetryTimer;
    std::shared_ptr<NSTimer> m_interstitialRetryTimer;
    long m_interstitialPercent { 0 };
    std::shared_ptr<NSLayoutConstraint> m_bannerHeightConstraint;
    std::shared_ptr<NSLayoutConstraint> m_adSizeWidthConstraint;
    std::shared_ptr<NSLayoutConstraint> m_adSizeHeightConstraint;
    std::shared_ptr<NSLayoutConstraint> m_bannerBottomConstraint;
    std::shared_ptr<NSLayoutConstraint> m_closeButtonBottomConstraint;
    std::shared_ptr<UIButton> m_closeButton;
    std::weak_ptr<UIView> m_containerView;
};
