/*
 * Fetches the remote messages and shows the app's own feedback banners. retrieveMessages posts the
 * request from a global queue, and a dictionary answer goes to sortMessages. sortMessages picks
 * one list, walks its entries in order and schedules the first one that fits on a one-shot timer;
 * the timer calls showMessage. Each entry that is passed over leaves one system-log line saying
 * why. The user-defaults shown flags are the only state kept between launches.
 */
#include "Messages.h"

#include "StringUtilities.h"
#include "SystemVersion.h"
#include "WebServiceClient.h"
#include "WebServiceConfiguration.h"

#include <BannerNotification/BannerNotificationView.h>
#include <Foundation/Dispatch.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSTimer.h>
#include <Foundation/NSUserDefaults.h>
#include <SimulatedDevice/SystemLog.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIViewController.h>
#include <UIKit/UIWindow.h>

#include <cmath>

namespace {

// "/tamsio/V1/getNotifications.php", kept encoded like every address of the app.
constexpr const char* MessagesPath = "L3RhbXNpby9WMS9nZXROb3RpZmljYXRpb25zLnBocA==";
// Also the first part of every shown flag of this list, so a different value would make every
// earlier message count as unseen.
constexpr const char* ReleaseListKey = "releae";
constexpr const char* BetaListKey = "beta";
// List key, then message id: list "beta" and id 12 give "betaMessage12".
constexpr const char* MessageShownKeyFormat = "%sMessage%li";
constexpr double FeedbackBannerDuration = 8.0;
constexpr double DefaultMessageDelay = 1.0;

// With no key window, the banner is given a null controller as it stands.
std::shared_ptr<UIViewController> rootViewController()
{
    auto window = UIApplication::sharedApplication().keyWindow();
    return window ? window->rootViewController() : nullptr;
}

// The app's own banners show over whatever the root presents, one level deep.
void showOwnBanner(BannerNotificationType type, const std::string& titleKey, const std::string& textKey)
{
    auto controller = rootViewController();
    if (controller && controller->presentedViewController())
        controller = controller->presentedViewController();
    BannerNotificationView::showNotificationInViewController(
        controller, type, localized(titleKey), localized(textKey), FeedbackBannerDuration, true);
}

// A served message the app passes over is no fault of the app's, but whoever serves it needs to know
// why it never shows: one line in the device's system log.
void passOver(const std::string& why) { platform::systemLog("Tamsio_Ruzuz", "remote messages: " + why); }

// A number is turned into text too, so "title": 3 shows "3". A missing, null, list or dictionary
// value gives an empty text.
std::string text(const platform::Value& message, const char* key)
{
    const platform::Value& value = message[key];
    return value.isString() || value.isNumber() ? value.stringValue() : std::string();
}

}

void Messages::feedbackSent() { showOwnBanner(BannerNotificationType::Success, "SendFeedback", "FeedbackSuccessful"); }

void Messages::feedbackError() { showOwnBanner(BannerNotificationType::Error, "Error", "FeedbackError"); }

// The answer callbacks run on the main queue, so sortMessages schedules its timer on the main run
// loop even though the request starts on a global queue.
void GlobalMessageHelper::retrieveMessages()
{
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [] {
        // A fresh client for each request, with the pinning, time-out and content-type rules of
        // makeWebServiceClient.
        auto client = makeWebServiceClient();
        client->POST(
            webServiceAddress(MessagesPath),
            { { "type", "release" },
                { webServiceSetting(MessagesAccessParameter), webServiceSetting(MessagesAccessKey) } },
            nullptr,
            [](const platform::Value& answer) {
                // A JSON list or a scalar answer is logged and dropped.
                if (answer.isDictionary())
                    sortMessages(answer);
                else
                    passOver("the answer is not a JSON object; no message is shown");
            },
            [](const HTTPClientError& error) {
                // Only an answer that came and was refused; without a connection nothing was served.
                if (error.kind == HTTPClientError::Kind::Status || error.kind == HTTPClientError::Kind::ContentType
                    || error.kind == HTTPClientError::Kind::Parse)
                    passOver("the answer was refused (" + error.text
                        + "; messages must come as JSON labelled \"text/html\"); no message is shown");
            });
    });
}

// At most one message is scheduled per call. After the first one that fits, the rest of the list
// is neither checked nor logged.
void GlobalMessageHelper::sortMessages(const platform::Value& response)
{
    // An empty "releae" list still wins over "beta": the maker empties it to show nothing.
    const char* listKey = response.contains(ReleaseListKey) ? ReleaseListKey : BetaListKey;
    // Null where the entry is missing or is not a list.
    const platform::Array* list = response[listKey].array();
    // With neither list key present, the call ends without a log line; only a present entry of the
    // wrong kind is reported.
    if (!list) {
        if (response.contains(listKey))
            passOver(std::string("the \"") + listKey + "\" entry is not a list");
        return;
    }
    // An empty list ends the call without a log line.
    if (list->empty())
        return;
    std::string appVersion = SystemVersion::sharedInstance()->appVersion().stringValue();
    auto defaults = NSUserDefaults::standardUserDefaults();
    for (size_t index = 0; index < list->size(); ++index) {
        const platform::Value& message = (*list)[index];
        // Positions in the log start at 1, as in "message 1 of \"beta\"".
        std::string which = platform::stringWithFormat("message %zu of \"%s\"", index + 1, listKey);
        // A malformed entry is passed over, as one meant for another version would be.
        if (!message.isDictionary()) {
            passOver(which + " is passed over: it is not a dictionary");
            continue;
        }
        which += platform::stringWithFormat(" (id %li)", long(message["id"].integerValue()));
        const platform::Value& version = message["version"];
        if (!version.isString() || version.stringValue().empty()) {
            passOver(which + " is passed over: its \"version\" must be a text that the app's version contains");
            continue;
        }
        // A substring test, not equality: version "2.1" fits the app version "2.1.3".
        if (appVersion.find(version.stringValue()) == std::string::npos) {
            passOver(which + " is passed over: its version \"" + version.stringValue()
                + "\" is not contained in the app's version \"" + appVersion + "\"");
            continue;
        }
        // The list key is part of the flag, so the same id in the two lists has two separate
        // flags.
        std::string flagKey
            = platform::stringWithFormat(MessageShownKeyFormat, listKey, long(message["id"].integerValue()));
        // A message with "displayAlways" true is scheduled at every launch, and its flag is still
        // set below.
        if (!message["displayAlways"].boolValue() && defaults->boolForKey(flagKey)) {
            passOver(which + " is passed over: it was shown before (\"" + flagKey
                + "\" is set) and \"displayAlways\" is not true");
            continue;
        }
        defaults->setBool(true, flagKey);
        defaults->synchronize();
        double delay = message["delay"].doubleValue();
        // No delay, or one that is no time to wait (negative, not a number), waits the usual second.
        if (!(delay > 0))
            delay = DefaultMessageDelay;
        // A one-shot timer. The message is captured by value, so the lambda keeps it after the
        // response is gone.
        NSTimer::scheduledTimerWithTimeInterval(delay, false, [message](NSTimer&) { showMessage(message); });
        return;
    }
}

// Each field is read leniently: a missing text field is empty and a missing flag is false.
void GlobalMessageHelper::showMessage(const platform::Value& message)
{
    BannerNotificationView::Content content;
    content.title = text(message, "title");
    content.subtitle = text(message, "subtitle");
    // The message's integer is used as the banner type's underlying value as it stands.
    content.type = BannerNotificationType(message["type"].integerValue());
    // Whole seconds: a fraction is dropped.
    content.duration = double(message["duration"].integerValue());
    content.buttonTitle = text(message, "buttonTitle");
    // The button and its action exist only when the message gives a button title.
    if (!content.buttonTitle.empty()) {
        std::string address = text(message, "buttonURL");
        // The address is captured by value and opened when the button is tapped.
        content.buttonCallback = [address] { UIApplication::sharedApplication().openURL(address); };
    }
    content.position = BannerNotificationPosition::Top;
    content.canBeDismissedByUser = message["canBeDismissed"].boolValue();
    // Unlike the app's own banners, this one goes to the root controller itself, not to what the
    // root presents.
    BannerNotificationView::showNotificationInViewController(rootViewController(), std::move(content));
}
