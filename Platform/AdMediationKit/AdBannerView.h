#pragma once

// The mediation kit's banner: made for an ad unit and a size, it loads on request and tells its
// delegate on the main queue whether an advertisement filled it (see AdMediationKit.h for the
// device settings that decide). It shows in the screen's snapshot as "[advertisement W x H]".

#include <UIKit/UIView.h>

#include <memory>
#include <string>

class AdBannerView;
class UIViewController;

class AdBannerViewDelegate {
public:
    virtual ~AdBannerViewDelegate() = default;
    virtual void bannerDidLoad(AdBannerView&) = 0;
    virtual void bannerDidFailToLoad(AdBannerView&, const std::string& error) = 0;
    virtual std::shared_ptr<UIViewController> viewControllerForPresentingModalView() = 0;
};

class AdBannerView : public UIView {
public:
    AdBannerView(std::string adUnitId, CGSize size);

    const std::string& adUnitId() const { return m_adUnitId; }
    CGSize requestedSize() const { return m_size; }
    void setDelegate(std::weak_ptr<AdBannerViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<AdBannerViewDelegate> delegate() const { return m_delegate.lock(); }

    void loadAd();
    void forceRefreshAd();
    // The size of the loaded advertisement; zero before the first fill.
    CGSize adContentSize() const { return m_contentSize; }
    int loadCount() const { return m_loads; }
    int refreshCount() const { return m_refreshes; }

    std::string snapshotText() const override;

private:
    std::string m_adUnitId;
    CGSize m_size;
    CGSize m_contentSize {};
    bool m_filled { false };
    int m_loads { 0 };
    int m_refreshes { 0 };
    std::weak_ptr<AdBannerViewDelegate> m_delegate;
};
