/*
 * Full-screen advertisements. One controller per ad unit is kept in a process-wide map guarded by
 * a mutex. Loads settle on the main queue and set a ready flag, and showing consumes that flag by
 * presenting a view controller whose only content is a label naming the close command. A
 * process-state reset empties the map.
 */
#include "AdInterstitialController.h"

#include "AdMediationKit.h"

#include <Base/ProcessState.h>
#include <Foundation/Dispatch.h>
#include <UIKit/UILabel.h>

#include <map>
#include <mutex>

namespace {

std::mutex s_lock;

std::map<std::string, std::shared_ptr<AdInterstitialController>>& controllers()
{
    static std::map<std::string, std::shared_ptr<AdInterstitialController>> byUnit;
    return byUnit;
}

}

void AdInterstitialViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    auto label = std::make_shared<UILabel>();
    // Its close button, on a phone a cross in the corner, is the host's command here.
    label->setText("[full-screen advertisement] (advert close)");
    view()->addSubview(label);
}

std::shared_ptr<AdInterstitialController> AdInterstitialController::interstitialControllerForAdUnitId(
    const std::string& adUnitId)
{
    std::lock_guard guard(s_lock);
    // operator[] inserts an empty slot for a new unit, which is then filled, so a later call with
    // the same id returns the same controller.
    auto& controller = controllers()[adUnitId];
    if (!controller)
        controller = std::make_shared<AdInterstitialController>(adUnitId);
    return controller;
}

AdInterstitialController::AdInterstitialController(std::string adUnitId)
    : m_adUnitId(std::move(adUnitId))
{
}

void AdInterstitialController::loadAd()
{
    ++m_loads;
    // Each load recomputes ready, so a failed reload clears a readiness left by an earlier fill.
    dispatch_async(dispatch_get_main_queue(), [weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        bool filled = AdMediationKit::isSdkInitialized() && platform::adSettingEnabled("network", true)
            && platform::adSettingEnabled("adAvailable", true);
        self->m_ready = filled;
        auto delegate = self->m_delegate.lock();
        if (!delegate)
            return;
        if (filled)
            delegate->interstitialDidLoad(*self);
        else
            delegate->interstitialDidFailToLoad(*self, "No ad available");
    });
}

void AdInterstitialController::showFromViewController(const std::shared_ptr<UIViewController>& controller)
{
    if (!m_ready || !controller)
        return;
    // Cleared before presenting, so each fill allows one show; another show needs a new load.
    m_ready = false;
    ++m_shows;
    controller->presentViewController(std::make_shared<AdInterstitialViewController>(), true);
}

void AdInterstitialController::reset()
{
    std::lock_guard guard(s_lock);
    controllers().clear();
}

namespace {

platform::ProcessStateReset s_forgetControllers([] { AdInterstitialController::reset(); });

}
