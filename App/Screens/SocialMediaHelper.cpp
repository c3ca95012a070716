/*
 * Asks the user to follow the app's Twitter account, once per app version and only after enough
 * counted events. It then tries to follow through an account on the device and otherwise opens the
 * profile. userDidEvent counts events and calls askTwitterFollow, whose Yes runs twitterFollow;
 * that picks an account and posts the follow request, and each failure leads to
 * twitterFollowAlternate. Flags in user defaults, some keyed per version through versionKey, keep
 * the question from returning. Alerts wait on a background queue until no other controller is
 * being presented.
 */
#include "SocialMediaHelper.h"

#include "Engine/StringUtilities.h"
#include "Engine/SystemVersion.h"

#include <Accounts/ACAccountStore.h>
#include <Analytics/AnalyticsKit.h>
#include <BannerNotification/BannerNotificationView.h>
#include <Base/Clock.h>
#include <Base/SharedInstance.h>
#include <FlatColors/FlatColors.h>
#include <Foundation/Dispatch.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSUserDefaults.h>
#include <IconFonts/IconFont.h>
#include <Social/SLRequest.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIWindow.h>

namespace {

// Holder of the process-wide helper; sharedInstance and create both go through it.
platform::SharedInstance<SocialMediaHelper> s_sharedSocialMediaHelper;

constexpr const char* TwitterAPIFollowURL = "https://api.twitter.com/1/friendships/create.json";
constexpr const char* TwitterWebHost = "https://twitter.com/";
// presentWhenFree checks up to this many times, 2 s apart, so for about 20 s at most, before
// presenting anyway.
constexpr int PresenterWaits = 10;
constexpr double PresenterWaitSeconds = 2.0;

void logShare(const std::string& contentType)
{
    AnalyticsKit::logEvent("share",
        {
            { "item_id", platform::stringWithFormat("id-Share-%s", contentType.c_str()) },
            { "content_type", contentType },
        });
}

// Makes an alert action with an icon-font image and a colour, both set by key-value on the action;
// a missing icon leaves the action without an image but still coloured.
std::shared_ptr<UIAlertAction> actionWithIcon(
    const std::string& titleKey, const std::string& icon, UIColor colour, UIAlertAction::Handler handler)
{
    auto action = UIAlertAction::actionWithTitle(localized(titleKey), UIAlertActionStyle::Default, std::move(handler));
    if (auto set = IconFont::setForIdentifier(icon)) {
        if (auto image = IconFont::imageWithIcon(*set, icon, 25, CGSize { 25, 25 }))
            action->setValueForKey(image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate), "image");
    }
    action->setValueForKey(colour, "titleTextColor");
    action->setValueForKey(colour, "imageTintColor");
    return action;
}

}

std::shared_ptr<SocialMediaHelper> SocialMediaHelper::sharedInstance()
{
    return s_sharedSocialMediaHelper.get(&create);
}

std::shared_ptr<SocialMediaHelper> SocialMediaHelper::create()
{
    return s_sharedSocialMediaHelper.registered(std::make_shared<SocialMediaHelper>());
}

SocialMediaHelper::SocialMediaHelper()
    : m_defaults(NSUserDefaults::standardUserDefaults())
{
    // Resumes the event count saved for this app version; a new version reads a different key.
    m_socialEvents = long(m_defaults->integerForKey(versionKey(SocialEventCountKeyFormat)));
}

void SocialMediaHelper::resetSharedInstanceForTesting() { s_sharedSocialMediaHelper.take(); }

// Replaces the first %@ in the format with the MD5 of the app version, so each version gets its
// own key and the count and the asked flag start over after an update; a format without %@ comes
// back unchanged.
std::string SocialMediaHelper::versionKey(const char* format)
{
    std::string version = SystemVersion::sharedInstance()->appVersion().stringValue();
    std::string key = format;
    auto placeholder = key.find("%@");
    if (placeholder != std::string::npos)
        key.replace(placeholder, 2, md5String(version));
    return key;
}

std::string SocialMediaHelper::twitterAppProfileURL() const
{
    return platform::stringWithFormat("twitter://user?screen_name=%s", m_twitterAccount.c_str());
}

std::string SocialMediaHelper::twitterWebProfileURL() const { return TwitterWebHost + m_twitterAccount; }

void SocialMediaHelper::userDidEvent()
{
    // Counted before the checks, so events keep counting while the question is held back.
    ++m_socialEvents;
    if (m_defaults->boolForKey(SocialNoAccountKey))
        return;
    if (m_socialEvents < m_maxSocialEvents)
        return;
    // A follow, by any path, stops the question for good; having asked stops it for this version
    // only.
    if (m_defaults->boolForKey(SocialFollowedKey) || m_defaults->boolForKey(versionKey(SocialAskedKeyFormat)))
        return;
    askTwitterFollow();
    // Asking resets the counter, and the stored 0 keeps a restart from reloading the old count.
    m_socialEvents = 0;
    m_defaults->setInteger(0, versionKey(SocialEventCountKeyFormat));
    m_defaults->synchronize();
}

void SocialMediaHelper::askTwitterFollow()
{
    // Set before the alert is even shown, so an alert that is declined or never appears still
    // counts as asked.
    m_defaults->setBool(true, versionKey(SocialAskedKeyFormat));
    auto alert = UIAlertController::alertControllerWithTitle(
        localized("Twitter"), localized("TwitterFollowQuestion"), UIAlertControllerStyle::Alert);
    std::weak_ptr<SocialMediaHelper> weakSelf = weak_from_this();
    // Choosing an action dismisses the alert before its handler runs.
    alert->addAction(actionWithIcon("Yes", "fa-thumbs-o-up",
        platform::flatColor(platform::FlatColorName::Green, platform::FlatShade::Dark), [weakSelf](UIAlertAction&) {
            if (auto self = weakSelf.lock())
                self->twitterFollow();
        }));
    // No has no handler: the asked flag already set keeps the question away until the next
    // version.
    alert->addAction(
        actionWithIcon("No", "fa-thumbs-o-down", platform::flatColor(platform::FlatColorName::Red), nullptr));
    alert->addAction(actionWithIcon("NoTwitter", "fa-hand-paper-o",
        platform::flatColor(platform::FlatColorName::Orange), [weakSelf](UIAlertAction&) {
            if (auto self = weakSelf.lock()) {
                // NoTwitter stops the question for good through SocialNoAccountKey, which
                // userDidEvent checks first.
                self->m_defaults->setBool(true, SocialNoAccountKey);
                logShare("No Twitter");
            }
        }));
    presentWhenFree(alert);
}

void SocialMediaHelper::twitterFollow()
{
    // Without the client app the account route is skipped, and the fallback opens the web profile.
    if (!UIApplication::sharedApplication().canOpenURL(twitterAppProfileURL())) {
        twitterFollowAlternate();
        return;
    }
    auto store = std::make_shared<ACAccountStore>();
    auto type = store->accountTypeWithAccountTypeIdentifier(ACAccountTypeIdentifierTwitter);
    std::weak_ptr<SocialMediaHelper> weakSelf = weak_from_this();
    // Capturing the store keeps it alive until access is answered.
    store->requestAccessToAccountsWithType(type, {}, [weakSelf, store, type](bool granted, std::optional<std::string>) {
        // The answer is handled on the main queue, where the alerts are presented.
        dispatch_async(dispatch_get_main_queue(), [weakSelf, store, type, granted] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            if (!granted) {
                self->twitterFollowAlternate();
                return;
            }
            // No account falls back, a single one is used at once, and several are offered in a
            // sheet whose Cancel does nothing.
            auto accounts = store->accountsWithAccountType(type);
            if (accounts.empty()) {
                self->twitterFollowAlternate();
            } else if (accounts.size() == 1) {
                self->twitterFollowWithAccount(accounts.front());
            } else {
                auto sheet = UIAlertController::alertControllerWithTitle(
                    std::nullopt, localized("Account"), UIAlertControllerStyle::ActionSheet);
                for (auto& account : accounts) {
                    sheet->addAction(UIAlertAction::actionWithTitle(
                        account->username(), UIAlertActionStyle::Default, [weakSelf, account](UIAlertAction&) {
                            if (auto helper = weakSelf.lock())
                                helper->twitterFollowWithAccount(account);
                        }));
                }
                sheet->addAction(
                    UIAlertAction::actionWithTitle(localized("Cancel"), UIAlertActionStyle::Cancel, nullptr));
                self->presentWhenFree(sheet);
            }
        });
    });
}

void SocialMediaHelper::twitterFollowWithAccount(const std::shared_ptr<ACAccount>& account)
{
    platform::Value parameters = platform::Dictionary {
        { "screen_name", m_twitterAccount },
        { "follow", "true" },
    };
    auto request = SLRequest::requestForServiceType(
        SLServiceTypeTwitter, SLRequestMethod::POST, TwitterAPIFollowURL, std::move(parameters));
    request->setAccount(account);
    std::weak_ptr<SocialMediaHelper> weakSelf = weak_from_this();
    request->performRequestWithHandler([weakSelf](const SLResponse& response, std::optional<std::string> error) {
        // A refusal by the server (4xx, 5xx) is no follow either: the owner must not be thanked for
        // one that did not happen, so it takes the same fallback as a transport error.
        bool failed = error.has_value() || response.statusCode >= 400;
        dispatch_async(dispatch_get_main_queue(), [weakSelf, failed] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            if (failed) {
                self->twitterFollowAlternate();
                return;
            }
            // Only a follow the server accepted shows the 3 s success banner before being
            // recorded.
            BannerNotificationView::showNotificationInViewController(self->socialTopMostController(),
                BannerNotificationType::Success, localized("Twitter"), localized("TwitterFollowDone"), 3.0, true);
            self->twitterEvent();
        });
    });
}

void SocialMediaHelper::twitterFollowAlternate()
{
    // Recorded before the profile opens, so any fallback also ends the question, whether or not
    // the user then follows.
    twitterEvent();
    auto& application = UIApplication::sharedApplication();
    std::string appProfile = twitterAppProfileURL();
    application.openURL(application.canOpenURL(appProfile) ? appProfile : twitterWebProfileURL());
}

void SocialMediaHelper::twitterEvent()
{
    m_defaults->setBool(true, SocialFollowedKey);
    logShare("Follow Twitter");
}

std::shared_ptr<UIViewController> SocialMediaHelper::socialTopMostController() const
{
    // Looks one level deep: the root's presented controller if there is one, else the root, and
    // null without a key window.
    auto window = UIApplication::sharedApplication().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (root && root->presentedViewController())
        return root->presentedViewController();
    return root;
}

void SocialMediaHelper::presentWhenFree(const std::shared_ptr<UIViewController>& controller)
{
    if (!controller)
        return;
    std::weak_ptr<SocialMediaHelper> weakSelf = weak_from_this();
    // Waiting runs on a global queue so the main queue stays free; each check hops to the main
    // queue synchronously, where the controllers are read.
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [weakSelf, controller] {
        auto busy = [&weakSelf] {
            bool presenting = false;
            dispatch_sync(dispatch_get_main_queue(), [&] {
                auto self = weakSelf.lock();
                auto top = self ? self->socialTopMostController() : nullptr;
                presenting = top && top->presentedViewController();
            });
            return presenting;
        };
        bool waiting = busy();
        // One check first, then up to 10 sleeps of 2 s with a recheck after each of the first 9; a
        // screen that stays busy throughout is waited on for 20 s, and the alert is then handed to
        // the top controller regardless.
        for (int waits = 0; waiting && waits < PresenterWaits;) {
            platform::sleepFor(PresenterWaitSeconds);
            if (++waits < PresenterWaits)
                waiting = busy();
        }
        // A helper released in the meantime drops the alert.
        dispatch_async(dispatch_get_main_queue(), [weakSelf, controller] {
            auto self = weakSelf.lock();
            if (auto top = self ? self->socialTopMostController() : nullptr)
                top->presentViewController(controller, true);
        });
    });
}
