#include "BannerNotificationView.h"

#include <Base/ProcessState.h>
#include <CommandLoop/HostCommands.h>
#include <CommandLoop/TextWidth.h>
#include <Foundation/Dispatch.h>
#include <UIKit/UITextView.h>
#include <UIKit/UIViewController.h>

#include <mutex>
#include <vector>

namespace {

// The banners shown so far, the latest last; the terminal's command acts on the latest still shown.
std::vector<std::weak_ptr<BannerNotificationView>>& shownBanners()
{
    static auto* s_banners = new std::vector<std::weak_ptr<BannerNotificationView>>;
    return *s_banners;
}

platform::ProcessStateReset s_forgetBanners([] { shownBanners().clear(); });

// Forgets the banners no longer shown. A weak reference keeps a banner's memory allocated, so those
// gone are dropped whenever a new one comes too: a program left running shows banners for ever.
std::vector<std::weak_ptr<BannerNotificationView>>& bannersStillShown()
{
    auto& banners = shownBanners();
    std::erase_if(banners, [](auto& banner) {
        auto shown = banner.lock();
        return !shown || !shown->isShown();
    });
    return banners;
}

std::shared_ptr<BannerNotificationView> latestShownBanner()
{
    auto& banners = bannersStillShown();
    return banners.empty() ? nullptr : banners.back().lock();
}

void bannerCommand(const std::vector<std::string>& arguments)
{
    auto& commands = platform::HostCommands::shared();
    std::string what = arguments.empty() ? "button" : arguments[0];
    if (what != "button" && what != "tap" && what != "dismiss")
        return commands.failUsage("banner");
    auto banner = latestShownBanner();
    if (!banner)
        return commands.fail("banner: no banner on screen");
    if (what == "tap")
        banner->tap();
    else if (what == "dismiss" && !banner->dismissByUser())
        commands.fail("banner: this banner cannot be dismissed");
    else if (what == "button" && !banner->tapButton())
        commands.fail("banner: the banner has no button");
}

// The command comes with the first banner, as the other screen commands come with what they drive.
void installBannerCommand()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        platform::HostCommands::shared().add("banner",
            "banner [button|tap|dismiss]: tap the button of the banner on screen (the default), tap the banner, "
            "or swipe it away",
            bannerCommand, { 0, 1 });
    });
}

// The height of a banner at the top: the status bar's and a navigation bar's, which it covers.
constexpr double kTopBannerHeight = 64;

size_t characterCount(const std::string& text)
{
    size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

}

std::shared_ptr<BannerNotificationView> BannerNotificationView::showNotificationInViewController(
    const std::shared_ptr<UIViewController>& controller, Content content)
{
    if (!controller)
        return nullptr;
    installBannerCommand();
    auto banner = std::make_shared<BannerNotificationView>();
    banner->m_content = std::move(content);
    // At the top it slides in over the screen's top edge, across the whole width.
    if (banner->m_content.position == BannerNotificationPosition::Top)
        banner->setFrame(CGRectMake(0, 0, controller->view()->bounds().width(), kTopBannerHeight));
    controller->view()->addSubview(banner);
    bannersStillShown().push_back(banner);
    if (auto shown = banner->shownDuration()) {
        std::weak_ptr<UIView> weakBanner = banner;
        dispatch_after(*shown, dispatch_get_main_queue(), [weakBanner] {
            if (auto banner = weakBanner.lock())
                banner->removeFromSuperview();
        });
    }
    return banner;
}

std::shared_ptr<BannerNotificationView> BannerNotificationView::showNotificationInViewController(
    const std::shared_ptr<UIViewController>& controller, BannerNotificationType type, std::string title,
    std::string subtitle, double duration, bool canBeDismissedByUser)
{
    Content content;
    content.title = std::move(title);
    content.subtitle = std::move(subtitle);
    content.type = type;
    content.duration = duration;
    content.canBeDismissedByUser = canBeDismissedByUser;
    return showNotificationInViewController(controller, std::move(content));
}

std::optional<double> BannerNotificationView::shownDuration() const
{
    if (m_content.duration > 0)
        return m_content.duration;
    if (m_content.duration < 0)
        return std::nullopt;
    return 1.5 + 0.06 * double(characterCount(m_content.title) + characterCount(m_content.subtitle));
}

bool BannerNotificationView::dismissByUser()
{
    if (!m_content.canBeDismissedByUser)
        return false;
    removeFromSuperview();
    return true;
}

void BannerNotificationView::tap()
{
    auto keepAlive = shared_from_this();
    if (m_content.callback)
        m_content.callback();
    if (m_content.canBeDismissedByUser)
        removeFromSuperview();
}

bool BannerNotificationView::tapButton()
{
    if (m_content.buttonTitle.empty())
        return false;
    auto keepAlive = shared_from_this();
    removeFromSuperview();
    if (m_content.buttonCallback)
        m_content.buttonCallback();
    return true;
}

std::vector<std::string> BannerNotificationView::snapshotLines(size_t lineWidth) const
{
    std::string text = snapshotText();
    if (m_content.buttonTitle.empty())
        return platform::wrapText(text, lineWidth);
    // The button's label stays in one piece: after the text when it fits there, else on a line of its own.
    std::string button = "[" + m_content.buttonTitle + "]";
    auto lines = platform::wrapText(text.substr(0, text.size() - button.size() - 1), lineWidth);
    if (platform::displayWidth(lines.back()) + 1 + platform::displayWidth(button) <= lineWidth)
        lines.back() += " " + button;
    else
        lines.push_back(button);
    return lines;
}

std::string BannerNotificationView::snapshotText() const
{
    const char* kind = m_content.type == BannerNotificationType::Warning ? "warning"
        : m_content.type == BannerNotificationType::Error                ? "error"
        : m_content.type == BannerNotificationType::Success              ? "success"
                                                                         : "message";
    std::string text = std::string("(") + kind + ") " + m_content.title;
    if (!m_content.subtitle.empty())
        text += ": " + m_content.subtitle;
    if (!m_content.buttonTitle.empty())
        text += " [" + m_content.buttonTitle + "]";
    return text;
}
