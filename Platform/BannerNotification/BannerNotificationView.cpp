#include "BannerNotificationView.h"

#include <Foundation/Dispatch.h>
#include <UIKit/UIViewController.h>

std::shared_ptr<BannerNotificationView> BannerNotificationView::showNotificationInViewController(
    const std::shared_ptr<UIViewController>& controller, BannerNotificationType type, std::string title,
    std::string subtitle, double duration, bool canBeDismissedByUser)
{
    if (!controller)
        return nullptr;
    auto banner = std::make_shared<BannerNotificationView>();
    banner->m_type = type;
    banner->m_title = std::move(title);
    banner->m_subtitle = std::move(subtitle);
    banner->m_duration = duration;
    banner->m_dismissable = canBeDismissedByUser;
    controller->view()->addSubview(banner);
    std::weak_ptr<UIView> weakBanner = banner;
    dispatch_after(duration, dispatch_get_main_queue(), [weakBanner] {
        if (auto shown = weakBanner.lock())
            shown->removeFromSuperview();
    });
    return banner;
}

bool BannerNotificationView::dismissByUser()
{
    if (!m_dismissable)
        return false;
    removeFromSuperview();
    return true;
}

std::string BannerNotificationView::snapshotText() const
{
    const char* kind = m_type == BannerNotificationType::Warning ? "warning"
        : m_type == BannerNotificationType::Error                ? "error"
                                                                 : "success";
    return std::string("(") + kind + ") " + m_title + (m_subtitle.empty() ? "" : ": " + m_subtitle);
}
