/*
 * Kit-wide state lives in one mutex-guarded static. Starting stores the configuration, counts the
 * start and installs the host commands, then on the main queue sets the initialised flag from
 * "adKitStarts" before calling the completion. Consent goes load, then show, then answer: loading
 * sets a ready flag unless there is no network, showing needs that flag, and answering marks
 * consent given and clears the flag. reset returns every field to its starting value.
 */
#include "AdMediationKit.h"

#include "AdCommands.h"

#include <Base/ProcessState.h>
#include <Foundation/Dispatch.h>
#include <SimulatedDevice/DeviceSettings.h>
#include <UIKit/UILabel.h>

#include <mutex>

namespace {

struct KitState {
    std::mutex lock;
    bool initialized { false };
    bool consentAnswered { false };
    bool consentLoaded { false };
    int starts { 0 };
    // Replaced whole by each start and handed out as a copy by lastConfiguration.
    AdMediationConfiguration configuration;
};

KitState& state()
{
    static KitState kit;
    return kit;
}

}

namespace platform {

bool adSettingEnabled(const char* key, bool fallback)
{
    Value value = DeviceSettings::value(key);
    // A missing key gives the fallback; for example, no "adConsentRequired" entry means false.
    return value.isNull() ? fallback : value.boolValue();
}

}

AdConsentViewController::AdConsentViewController(std::function<void()> didDismiss)
    : m_didDismiss(std::move(didDismiss))
{
}

void AdConsentViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    auto label = std::make_shared<UILabel>();
    label->setText("advertising consent: personalised ads? (consent yes|no)");
    view()->addSubview(label);
}

void AdConsentViewController::answer(bool)
{
    AdMediationKit::recordConsentAnswer();
    // Copied before dismissing, as dismissal may release this controller and its member with it.
    auto didDismiss = m_didDismiss;
    dismissViewControllerAnimated(true);
    if (didDismiss)
        didDismiss();
}

void AdMediationKit::startWithConfiguration(
    const AdMediationConfiguration& configuration, std::function<void()> completion)
{
    platform::installAdCommands();
    {
        std::lock_guard guard(state().lock);
        state().configuration = configuration;
        ++state().starts;
    }
    // The initialised flag is set only when this block runs, so isSdkInitialized stays false until
    // after the start call has returned.
    dispatch_async(dispatch_get_main_queue(), [completion = std::move(completion)] {
        {
            std::lock_guard guard(state().lock);
            state().initialized = platform::adSettingEnabled("adKitStarts", true);
        }
        if (completion)
            completion();
    });
}

bool AdMediationKit::isSdkInitialized()
{
    std::lock_guard guard(state().lock);
    return state().initialized;
}

AdMediationConfiguration AdMediationKit::lastConfiguration()
{
    std::lock_guard guard(state().lock);
    return state().configuration;
}

int AdMediationKit::startCount()
{
    std::lock_guard guard(state().lock);
    return state().starts;
}

bool AdMediationKit::shouldShowConsentDialog()
{
    std::lock_guard guard(state().lock);
    // Asked only while unanswered; the setting defaults to false, so without it the dialog is
    // never due.
    return !state().consentAnswered && platform::adSettingEnabled("adConsentRequired", false);
}

void AdMediationKit::loadConsentDialog(std::function<void(std::optional<std::string>)> completion)
{
    dispatch_async(dispatch_get_main_queue(), [completion = std::move(completion)] {
        std::optional<std::string> error;
        if (!platform::adSettingEnabled("network", true))
            error = "The consent dialog could not be loaded: no network";
        {
            std::lock_guard guard(state().lock);
            state().consentLoaded = !error;
        }
        if (completion)
            completion(error);
    });
}

bool AdMediationKit::isConsentDialogReady()
{
    std::lock_guard guard(state().lock);
    return state().consentLoaded;
}

void AdMediationKit::showConsentDialogFromViewController(const std::shared_ptr<UIViewController>& controller,
    std::function<void()> didShow, std::function<void()> didDismiss)
{
    // Without a completed load or without a presenter, nothing is shown and neither callback runs.
    if (!controller || !isConsentDialogReady())
        return;
    controller->presentViewController(std::make_shared<AdConsentViewController>(std::move(didDismiss)), true);
    if (didShow)
        didShow();
}

void AdMediationKit::recordConsentAnswer()
{
    std::lock_guard guard(state().lock);
    state().consentAnswered = true;
    // Clearing the loaded flag means any later show needs another load.
    state().consentLoaded = false;
}

void AdMediationKit::reset()
{
    std::lock_guard guard(state().lock);
    state().initialized = false;
    state().consentAnswered = false;
    state().consentLoaded = false;
    state().starts = 0;
    state().configuration = {};
}

namespace {

platform::ProcessStateReset s_forgetKit([] { AdMediationKit::reset(); });

}
