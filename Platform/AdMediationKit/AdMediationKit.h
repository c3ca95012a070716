#pragma once

// The advertising mediation kit: one start per process, a consent dialog, banners and full-screen
// advertisements. Nothing goes out of the device: every answer comes from ".device/device.plist":
//
//     "adAvailable"        bool, default true   an advertisement can be filled
//     "network"            bool, default true   without it every load fails
//     "adKitStarts"        bool, default true   a start ends with the kit initialised
//     "adConsentRequired"  bool, default false  the kit asks for a consent dialog until it is answered
//
// Every callback arrives on the main queue, after the call that caused it has returned.

#include <UIKit/UIViewController.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Settings the kit hands to one mediated network; only the non-personalised flag is offered.
class AdMediationNetworkSettings {
public:
    const std::string& npa() const { return m_npa; }
    void setNpa(std::string npa) { m_npa = std::move(npa); }

private:
    std::string m_npa;
};

struct AdMediationConfiguration {
    std::string adUnitIdForAppInitialization;
    std::vector<std::shared_ptr<AdMediationNetworkSettings>> globalMediationSettings;
};

// The consent dialog as it is presented.
class AdConsentViewController : public UIViewController {
public:
    explicit AdConsentViewController(std::function<void()> didDismiss);
    void viewDidLoad() override;
    // The owner answers; the dialog goes away and the kit stops asking.
    void answer(bool personalised);

private:
    std::function<void()> m_didDismiss;
};

class AdMediationKit {
public:
    static void startWithConfiguration(const AdMediationConfiguration&, std::function<void()> completion);
    static bool isSdkInitialized();
    // The configuration of the last start (empty before any).
    static AdMediationConfiguration lastConfiguration();
    static int startCount();

    static bool shouldShowConsentDialog();
    // The completion gets an error text when the dialog cannot be loaded (no network).
    static void loadConsentDialog(std::function<void(std::optional<std::string> error)> completion);
    static void showConsentDialogFromViewController(
        const std::shared_ptr<UIViewController>&, std::function<void()> didShow, std::function<void()> didDismiss);
    static void recordConsentAnswer();

    // Forgets every start, answer and loaded advertisement; for tests.
    static void reset();

private:
    static bool isConsentDialogReady();
};

namespace platform {

// Device settings of the kit, with their defaults.
bool adSettingEnabled(const char* key, bool fallback);

}
