#pragma once

// The mediation kit's full-screen advertisement of one ad unit: load, a ready flag, and showing it
// from a view controller. Loads answer on the main queue (see AdMediationKit.h for the settings).

#include <UIKit/UIViewController.h>

#include <memory>
#include <string>

class AdInterstitialController;

class AdInterstitialControllerDelegate {
public:
    virtual ~AdInterstitialControllerDelegate() = default;
    virtual void interstitialDidLoad(AdInterstitialController&) = 0;
    virtual void interstitialDidFailToLoad(AdInterstitialController&, const std::string&) { }
};

// What the owner sees while the advertisement is shown; close() ends it.
class AdInterstitialViewController : public UIViewController {
public:
    void viewDidLoad() override;
    void close() { dismissViewControllerAnimated(true); }
};

class AdInterstitialController : public std::enable_shared_from_this<AdInterstitialController> {
public:
    // One controller per ad unit for the life of the process, as the kit hands them out.
    static std::shared_ptr<AdInterstitialController> interstitialControllerForAdUnitId(const std::string& adUnitId);

    explicit AdInterstitialController(std::string adUnitId);
    const std::string& adUnitId() const { return m_adUnitId; }
    void setDelegate(std::weak_ptr<AdInterstitialControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    void loadAd();
    bool ready() const { return m_ready; }
    void showFromViewController(const std::shared_ptr<UIViewController>&);
    int loadCount() const { return m_loads; }
    int showCount() const { return m_shows; }

    // Forgets every controller; for tests.
    static void reset();

private:
    std::string m_adUnitId;
    std::weak_ptr<AdInterstitialControllerDelegate> m_delegate;
    bool m_ready { false };
    int m_loads { 0 };
    int m_shows { 0 };
};
