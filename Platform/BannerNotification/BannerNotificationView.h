#pragma once

// A banner notification: shown on top of a view controller's view with a type (1 warning, 2 error,
// 3 success; any other number is kept as it is and drawn as a plain message), a title, a subtitle,
// an optional image and an optional button, for a duration on the platform clock. A duration of 0
// means long enough to read (1.5 s and 0.06 s a character); a negative one keeps the banner until the
// owner dismisses it. The owner may dismiss it when it allows that; tapping the banner runs its
// callback, tapping its button the button's. Shows in the screen's snapshot as
// "(success) Title: subtitle [Button]", wrapped at the screen's width with the button whole.

#include <UIKit/UIView.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIImage;
class UIViewController;

enum class BannerNotificationType : long { Warning = 1, Error = 2, Success = 3 };

// Where the banner slides in; 0, the top, is the only position the headless screen draws apart.
enum class BannerNotificationPosition : long { Top = 0, NavigationBarOverlay = 1, Bottom = 2 };

class BannerNotificationView : public UIView {
public:
    struct Content {
        std::string title;
        std::string subtitle;
        std::shared_ptr<UIImage> image;
        BannerNotificationType type { BannerNotificationType::Success };
        // The name of a style of the app's own in place of the type's; empty for none.
        std::string customTypeName;
        double duration { 0 };
        std::function<void()> callback;
        // Empty: the banner has no button.
        std::string buttonTitle;
        std::function<void()> buttonCallback;
        BannerNotificationPosition position { BannerNotificationPosition::Top };
        bool canBeDismissedByUser { true };
    };

    static std::shared_ptr<BannerNotificationView> showNotificationInViewController(
        const std::shared_ptr<UIViewController>&, Content);
    // A banner without image, callback or button, at the top.
    static std::shared_ptr<BannerNotificationView> showNotificationInViewController(
        const std::shared_ptr<UIViewController>&, BannerNotificationType, std::string title, std::string subtitle,
        double duration, bool canBeDismissedByUser);

    BannerNotificationType type() const { return m_content.type; }
    const std::string& title() const { return m_content.title; }
    const std::string& subtitle() const { return m_content.subtitle; }
    const std::shared_ptr<UIImage>& image() const { return m_content.image; }
    // As given; the time shown follows from it (see above).
    double duration() const { return m_content.duration; }
    const std::string& buttonTitle() const { return m_content.buttonTitle; }
    BannerNotificationPosition position() const { return m_content.position; }
    bool canBeDismissedByUser() const { return m_content.canBeDismissedByUser; }
    bool isShown() const { return superview() != nullptr; }

    // The owner swipes it away (only when allowed); the duration's end removes it too.
    bool dismissByUser();
    // The owner taps the banner: its callback runs, and it goes when the owner may dismiss it.
    void tap();
    // The owner taps the button: its action runs and the banner goes. False when it has no button.
    bool tapButton();

    std::string snapshotText() const override;
    std::vector<std::string> snapshotLines(size_t lineWidth) const override;

private:
    // How long the banner stays: nullopt while it waits for the owner.
    std::optional<double> shownDuration() const;

    Content m_content;
};
