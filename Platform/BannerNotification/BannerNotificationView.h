#pragma once

// A banner notification: shown on top of a view controller's view with a type (1 warning, 2 error,
// 3 success), a title and a subtitle, for a duration on the platform clock; the owner may dismiss
// it when it allows that. Shows in the screen's snapshot as "(success) Title: subtitle".

#include <UIKit/UIView.h>

#include <memory>
#include <string>

class UIViewController;

enum class BannerNotificationType { Warning = 1, Error = 2, Success = 3 };

class BannerNotificationView : public UIView {
public:
    static std::shared_ptr<BannerNotificationView> showNotificationInViewController(
        const std::shared_ptr<UIViewController>&, BannerNotificationType, std::string title, std::string subtitle,
        double duration, bool canBeDismissedByUser);

    BannerNotificationType type() const { return m_type; }
    const std::string& title() const { return m_title; }
    const std::string& subtitle() const { return m_subtitle; }
    double duration() const { return m_duration; }
    bool canBeDismissedByUser() const { return m_dismissable; }
    // The owner taps it away (only when allowed); the duration's end removes it too.
    bool dismissByUser();

    std::string snapshotText() const override;

private:
    BannerNotificationType m_type { BannerNotificationType::Success };
    std::string m_title;
    std::string m_subtitle;
    double m_duration { 0 };
    bool m_dismissable { false };
};
