/*
 * Tests for SocialMediaHelper's follow question. Once the fifth user event of a run has been
 * counted, the helper asks once per app version. It then handles the Yes, No and No Twitter
 * answers, the account chooser, and a presenter that is busy. The fixture sets up a key window
 * with a root controller and installs a bundle version with localized strings. It then creates a
 * helper the way start-up does; installVersion followed by startRun stands for upgrading and
 * relaunching. Results are read from persisted defaults, the device's opened-URL and
 * social-request logs, recorded analytics share events, and the controllers shown in the window.
 */
#include "Support/DeviceFixture.h"

#include "Engine/StringUtilities.h"
#include "Engine/SystemVersion.h"
#include "Screens/SocialMediaHelper.h"

#include <Analytics/AnalyticsKit.h>
#include <BannerNotification/BannerNotificationView.h>
#include <Base/FileSystem.h>
#include <Base/Json.h>
#include <Base/PropertyList.h>
#include <Base/RunLoop.h>
#include <Foundation/Dispatch.h>
#include <Foundation/NSUserDefaults.h>
#include <Social/SLRequest.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIImage.h>
#include <UIKit/UIWindow.h>

#include <any>
#include <gtest/gtest.h>
#include <optional>

namespace {

using platform::Value;

// Each test starts on version 2.4.1 with a fresh helper and an empty visible root controller for
// the question to be presented over.
class SocialMediaHelperTests : public testing_support::DeviceFixture {
protected:
    // The version is installed before startRun, so the first helper's version keys are built from
    // 2.4.1.
    void SetUp() override
    {
        DeviceFixture::SetUp();
        installVersion("2.4.1");
        // The window is sized as a phone screen and made key, so presentation starts from its root
        // controller.
        m_window = std::make_shared<UIWindow>(CGRect { {}, { 375, 667 } });
        m_window->setRootViewController(std::make_shared<UIViewController>());
        m_window->makeKeyAndVisible();
        startRun();
    }

    void TearDown() override
    {
        // Pending work is run out first, then the shared helper and key window are dropped, so
        // nothing from this test reaches the next one.
        settle();
        SocialMediaHelper::resetSharedInstanceForTesting();
        UIApplication::sharedApplication().setKeyWindow(nullptr);
        m_window.reset();
        DeviceFixture::TearDown();
    }

    // A new app version; what the run before stored is on disk, as the app's termination leaves it.
    void installVersion(const std::string& version)
    {
        NSUserDefaults::standardUserDefaults()->synchronize();
        // The strings table supplies the localized titles the tests compare against, such as
        // "Follow us?" for the question and "Thanks!" for the success banner.
        installMainBundle("/Applications/Tamsio_Ruzuz.app",
            Value(platform::Dictionary {
                { "CFBundleIdentifier", "com.kelvanoria.Tamsio" },
                { "CFBundleShortVersionString", version },
            }),
            "\"Twitter\" = \"Twitter\";\n\"TwitterFollowQuestion\" = \"Follow us?\";\n\"Yes\" = \"Yes\";\n"
            "\"No\" = \"No\";\n\"NoTwitter\" = \"No Twitter\";\n\"Account\" = \"Which account?\";\n"
            "\"Cancel\" = \"Cancel\";\n\"TwitterFollowDone\" = \"Thanks!\";\n");
        // SystemVersion is recreated so it reads the bundle just installed.
        SystemVersion::create();
    }

    // A new run of the app: a fresh helper as start-up makes it.
    void startRun()
    {
        // The new helper replaces the old one, and its in-memory event count starts at 0.
        m_helper = SocialMediaHelper::create();
        m_helper->setTwitterAccount("TamsioApp");
    }

    // Counts events and lets a question, if one comes, reach the screen.
    void events(int count)
    {
        // Every event is counted before settling, so a question triggered by the last event gets
        // the run loop time it needs to appear.
        for (int event = 0; event < count; ++event)
            m_helper->userDidEvent();
        settle();
    }

    // The presenter checks on the main queue from a waiting thread, so the main run loop keeps running
    // while the background work comes and goes.
    void settle() { runUntilIdle(); }

    std::shared_ptr<UIAlertController> shownAlert() const
    {
        // The result is null when the root presents nothing or what it presents is not an alert.
        return std::dynamic_pointer_cast<UIAlertController>(m_window->rootViewController()->presentedViewController());
    }

    // Asks the question and chooses the action with the given title.
    void answer(const std::string& title)
    {
        // Five events are what trigger the question. An ASSERT failure here returns only from
        // answer, and the calling test goes on.
        events(5);
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        for (size_t index = 0; index < alert->actions().size(); ++index) {
            if (alert->actions()[index]->title() == title) {
                // After choosing, the run loop is settled so the action's effects, such as
                // requests, URLs and banners, finish before the test checks them.
                ASSERT_TRUE(alert->chooseActionAtIndex(index));
                settle();
                return;
            }
        }
        // This is reached only when no action title matches, for example a misspelt title.
        FAIL() << "no action " << title;
    }

    bool stored(const std::string& key) const { return NSUserDefaults::standardUserDefaults()->boolForKey(key); }
    // The log holds one opened URL per line. A missing file reads as an empty string.
    std::string openedURLs() const { return platform::readFile("/.device/opened-urls.log").value_or(""); }
    std::vector<Value> socialRequests() const
    {
        std::vector<Value> requests;
        // Each newline-terminated line is parsed as JSON and lines that fail to parse are skipped.
        // Text after the last newline is never read, so "a\nb" yields only the request on the
        // first line.
        std::string text = platform::readFile(SocialRequestLogPath).value_or("");
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            if (auto request = platform::parseJson(text.substr(start, end - start)))
                requests.push_back(*request);
        }
        return requests;
    }
    std::vector<std::string> shares() const
    {
        std::vector<std::string> types;
        for (auto& event : AnalyticsKit::recordedEvents()) {
            if (event.name == "share") {
                // Every share event's item_id must be "id-Share-" followed by its content_type,
                // for example "id-Share-No Twitter".
                EXPECT_EQ(event.parameters.at("item_id"), "id-Share-" + event.parameters.at("content_type"));
                types.push_back(event.parameters.at("content_type"));
            }
        }
        return types;
    }

    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<SocialMediaHelper> m_helper;
};

TEST_F(SocialMediaHelperTests, TheFifthEventOfARunAsksOnceAndMarksTheVersion)
{
    // Four events are not enough, and the fifth one brings the question.
    events(4);
    EXPECT_FALSE(shownAlert());
    events(1);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Twitter");
    EXPECT_EQ(alert->message(), "Follow us?");
    ASSERT_EQ(alert->actions().size(), 3u);
    EXPECT_EQ(alert->actions()[0]->title(), "Yes");
    EXPECT_EQ(alert->actions()[1]->title(), "No");
    EXPECT_EQ(alert->actions()[2]->title(), "No Twitter");
    // Each action carries a template-mode image and title and image tint colours, all read through
    // key-value lookup.
    for (auto& action : alert->actions()) {
        EXPECT_EQ(action->style(), UIAlertActionStyle::Default);
        ASSERT_TRUE(action->valueForKey("image"));
        auto image = std::any_cast<std::shared_ptr<UIImage>>(*action->valueForKey("image"));
        EXPECT_EQ(image->renderingMode(), UIImageRenderingMode::AlwaysTemplate);
        EXPECT_TRUE(action->valueForKey("titleTextColor"));
        EXPECT_TRUE(action->valueForKey("imageTintColor"));
    }
    // The stored keys end with the MD5 string of the version, so each version has its own flags.
    std::string md5 = md5String("2.4.1");
    EXPECT_TRUE(stored("a51a582f13cc6cbc26428ead394e2d3d" + md5));
    // A 32-character prefix plus the MD5 string gives the 64-character key.
    EXPECT_EQ(("a51a582f13cc6cbc26428ead394e2d3d" + md5).size(), 64u);
    EXPECT_EQ(m_helper->socialEvents(), 0);
    // The counter key is read from the preferences plist on disk, not from memory, so this shows
    // that the 0 was written and synchronised.
    EXPECT_EQ(platform::readDictionary("/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.plist")
                  .value_or(Value())["b55ee92560e7999aa1cf9c5f656309ff" + md5]
                  .integerValue(),
        0)
        << "the counter is stored as 0 and synchronised";

    // Index 1 is "No".
    alert->chooseActionAtIndex(1);
    settle();
    events(10);
    EXPECT_FALSE(shownAlert()) << "asked once in this run";
    // A new run of the same version finds the asked flag and stays quiet after five more events.
    startRun();
    events(5);
    EXPECT_FALSE(shownAlert()) << "and in later runs of this version";
}

TEST_F(SocialMediaHelperTests, NoAsksAgainInTheNextVersionNoTwitterNeverDoes)
{
    // A No stores no follow flag, so the next version can ask again.
    answer("No");
    EXPECT_TRUE(shares().empty()) << "nothing is recorded";
    installVersion("2.5");
    startRun();
    events(5);
    auto alert = shownAlert();
    ASSERT_TRUE(alert) << "a new version asks again";

    // Index 2 is "No Twitter". It sets the no-account flag and records one share of that type.
    alert->chooseActionAtIndex(2);
    settle();
    EXPECT_TRUE(stored(SocialNoAccountKey));
    EXPECT_EQ(shares(), std::vector<std::string> { "No Twitter" });
    installVersion("2.6");
    startRun();
    // After No Twitter, even a new version does not ask, though events keep counting.
    events(7);
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(m_helper->socialEvents(), 7) << "the counter still rises in memory";
}

TEST_F(SocialMediaHelperTests, EventsCountInMemoryOnlySoEachRunStartsFromZero)
{
    // Three events in one run plus four in the next add up to seven, but only the four of the
    // current run count, so no question appears.
    events(3);
    startRun();
    EXPECT_EQ(m_helper->socialEvents(), 0);
    events(4);
    EXPECT_FALSE(shownAlert());
}

// ----- Answering yes -----------------------------------------------------------------------------------

struct FollowCase {
    const char* name;
    // The device settings control the follow path. urlSchemes says whether the twitter app scheme
    // can be opened. The other keys set the system accounts, whether access to them is granted,
    // and the request's status code or a network failure.
    Value deviceSettings;
    const char* openedURL; // "" when nothing is opened
    const char* requestAccount; // "" when no request is sent
    // This says whether a Success banner should appear over the root view afterwards.
    bool successBanner;
};

class SocialFollowTests : public SocialMediaHelperTests, public testing::WithParamInterface<FollowCase> { };

TEST_P(SocialFollowTests, YesFollowsOrOpensTheProfileAndRecordsTheFollow)
{
    // The device settings are applied before answering, so the follow path sees them.
    setDeviceSettings(GetParam().deviceSettings);
    answer("Yes");
    EXPECT_TRUE(stored(SocialFollowedKey));
    EXPECT_EQ(shares(), std::vector<std::string> { "Follow Twitter" });
    // A single opened URL is logged with a trailing newline, and an empty expectation means the
    // log stays empty.
    EXPECT_EQ(openedURLs(), std::string(GetParam().openedURL).empty() ? "" : std::string(GetParam().openedURL) + "\n");
    auto requests = socialRequests();
    if (std::string(GetParam().requestAccount).empty()) {
        EXPECT_TRUE(requests.empty());
    } else {
        // A follow is one POST to the friendships/create endpoint, naming the helper's account
        // with follow=true and sent from the chosen system account.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0]["method"].stringValue(), "POST");
        EXPECT_NE(requests[0]["url"].stringValue().find("/1/friendships/create.json"), std::string::npos);
        EXPECT_EQ(requests[0]["parameters"]["screen_name"].stringValue(), "TamsioApp");
        EXPECT_EQ(requests[0]["parameters"]["follow"].stringValue(), "true");
        EXPECT_EQ(requests[0]["account"].stringValue(), GetParam().requestAccount);
    }
    bool banner = false;
    // The banner is searched for among the root view's subviews. Each one found must be the
    // success banner with the localized texts.
    for (auto& subview : m_window->rootViewController()->view()->subviews()) {
        if (auto shown = std::dynamic_pointer_cast<BannerNotificationView>(subview)) {
            banner = true;
            EXPECT_EQ(shown->type(), BannerNotificationType::Success);
            EXPECT_EQ(shown->title(), "Twitter");
            EXPECT_EQ(shown->subtitle(), "Thanks!");
            EXPECT_EQ(shown->duration(), 3.0);
            EXPECT_TRUE(shown->canBeDismissedByUser());
        }
    }
    EXPECT_EQ(banner, GetParam().successBanner);

    // Even a newer version and a new run do not ask after a Yes.
    installVersion("3.0");
    startRun();
    events(5);
    EXPECT_FALSE(shownAlert()) << "a follow ends the questions for good";
}

// This builds the accounts array of the device settings, with one twitter-type entry per name in
// the given order.
Value twitterAccounts(std::initializer_list<const char*> names)
{
    platform::Array accounts;
    for (auto* name : names)
        accounts.push_back(platform::Dictionary { { "type", "twitter" }, { "username", name } });
    return accounts;
}

// Without the twitter scheme, the web profile opens. With the scheme but no usable account, the
// app profile opens. With one account the follow request is sent, and success shows a banner. A
// 400 or 503 status or a network failure falls back to the app profile with no banner.
INSTANTIATE_TEST_SUITE_P(Outcomes, SocialFollowTests,
    testing::Values(FollowCase { "NoTwitterAppOpensTheWebProfile",
                        platform::Dictionary { { "accounts", twitterAccounts({ "owner" }) } },
                        "https://twitter.com/TamsioApp", "", false },
        FollowCase { "RefusedAccessOpensTheAppProfile",
            platform::Dictionary { { "urlSchemes", platform::Array { "twitter" } },
                { "accounts", twitterAccounts({ "owner" }) }, { "accountsAccess", false } },
            "twitter://user?screen_name=TamsioApp", "", false },
        FollowCase { "NoSystemAccountOpensTheAppProfile",
            platform::Dictionary { { "urlSchemes", platform::Array { "twitter" } } },
            "twitter://user?screen_name=TamsioApp", "", false },
        FollowCase { "OneAccountFollowsWithIt",
            platform::Dictionary {
                { "urlSchemes", platform::Array { "twitter" } }, { "accounts", twitterAccounts({ "owner" }) } },
            "", "owner", true },
        FollowCase { "AClientErrorStatusFallsBackToTheProfile",
            platform::Dictionary { { "urlSchemes", platform::Array { "twitter" } },
                { "accounts", twitterAccounts({ "owner" }) }, { "socialStatusCode", 400 } },
            "twitter://user?screen_name=TamsioApp", "owner", false },
        FollowCase { "AServerErrorStatusFallsBackToTheProfile",
            platform::Dictionary { { "urlSchemes", platform::Array { "twitter" } },
                { "accounts", twitterAccounts({ "owner" }) }, { "socialStatusCode", 503 } },
            "twitter://user?screen_name=TamsioApp", "owner", false },
        FollowCase { "ATransportErrorFallsBackToTheProfile",
            platform::Dictionary { { "urlSchemes", platform::Array { "twitter" } },
                { "accounts", twitterAccounts({ "owner" }) }, { "network", false } },
            "twitter://user?screen_name=TamsioApp", "owner", false }),
    [](const testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

TEST_F(SocialMediaHelperTests, TwoAccountsAreOfferedInOrderAndCancelRecordsNothing)
{
    // The facebook entry sits between the two twitter accounts, so the sheet must skip it and keep
    // the twitter order.
    setDeviceSettings(platform::Dictionary { { "urlSchemes", platform::Array { "twitter" } },
        { "accounts",
            platform::Array { platform::Dictionary { { "type", "twitter" }, { "username", "first" } },
                platform::Dictionary { { "type", "facebook" }, { "username", "elsewhere" } },
                platform::Dictionary { { "type", "twitter" }, { "username", "second" } } } } });
    answer("Yes");
    auto sheet = shownAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), UIAlertControllerStyle::ActionSheet);
    // The sheet has no title, and the question is carried by its message alone.
    EXPECT_FALSE(sheet->alertTitle());
    EXPECT_EQ(sheet->message(), "Which account?");
    ASSERT_EQ(sheet->actions().size(), 3u);
    EXPECT_EQ(sheet->actions()[0]->title(), "first");
    EXPECT_EQ(sheet->actions()[1]->title(), "second");
    EXPECT_EQ(sheet->actions()[2]->title(), "Cancel");
    EXPECT_EQ(sheet->actions()[2]->style(), UIAlertActionStyle::Cancel);
    // Index 2 is Cancel. It sends nothing, stores nothing and records no share.
    sheet->chooseActionAtIndex(2);
    settle();
    EXPECT_FALSE(stored(SocialFollowedKey));
    EXPECT_TRUE(socialRequests().empty());
    EXPECT_TRUE(shares().empty());
}

TEST_F(SocialMediaHelperTests, ChoosingTheSecondAccountFollowsWithIt)
{
    setDeviceSettings(platform::Dictionary {
        { "urlSchemes", platform::Array { "twitter" } }, { "accounts", twitterAccounts({ "first", "second" }) } });
    answer("Yes");
    auto sheet = shownAlert();
    ASSERT_TRUE(sheet);
    // Index 1 is the second twitter account, so it must be the one on the request.
    sheet->chooseActionAtIndex(1);
    settle();
    auto requests = socialRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["account"].stringValue(), "second");
    EXPECT_TRUE(stored(SocialFollowedKey));
}

// ----- The presenter -----------------------------------------------------------------------------------

TEST_F(SocialMediaHelperTests, ARootPresentingOneControllerIsFreeAndTheQuestionGoesOverIt)
{
    auto shown = std::make_shared<UIViewController>();
    m_window->rootViewController()->presentViewController(shown, false);
    // With the root presenting a single controller, that controller counts as the topmost and
    // free, so the question goes over it without waiting.
    EXPECT_EQ(m_helper->socialTopMostController(), shown);
    events(5);
    EXPECT_TRUE(std::dynamic_pointer_cast<UIAlertController>(shown->presentedViewController()));
}

TEST_F(SocialMediaHelperTests, ABusyPresenterIsWaitedForAtMostTenTimesTwoSeconds)
{
    auto first = std::make_shared<UIViewController>();
    auto second = std::make_shared<UIViewController>();
    m_window->rootViewController()->presentViewController(first, false);
    first->presentViewController(second, false);
    ASSERT_EQ(first->presentedViewController(), second);

    // The events are sent one by one without settle, so the waits are run only by the runFor calls
    // below.
    m_helper->userDidEvent();
    m_helper->userDidEvent();
    m_helper->userDidEvent();
    m_helper->userDidEvent();
    m_helper->userDidEvent();
    auto presented
        = [&] { return std::dynamic_pointer_cast<UIAlertController>(second->presentedViewController()) != nullptr; };
    // Nine checks two seconds apart cover 18 seconds. The presenter is still busy at each of them,
    // so nothing is shown yet.
    runFor(9 * 2.0);
    EXPECT_FALSE(presented()) << "still waiting after nine waits";
    runFor(2.0);
    // After the tenth wait the question is presented without another check, on a presenter that is
    // still busy: the platform refuses it, and what is shown stays as it was.
    EXPECT_FALSE(presented());
    EXPECT_EQ(first->presentedViewController(), second);
    EXPECT_EQ(m_window->rootViewController()->presentedViewController(), first);
}

TEST_F(SocialMediaHelperTests, APresenterFreedDuringTheWaitsShowsTheQuestionAtTheNextCheck)
{
    auto first = std::make_shared<UIViewController>();
    auto second = std::make_shared<UIViewController>();
    m_window->rootViewController()->presentViewController(first, false);
    first->presentViewController(second, false);
    for (int event = 0; event < 5; ++event)
        m_helper->userDidEvent();
    auto question = [&] { return std::dynamic_pointer_cast<UIAlertController>(first->presentedViewController()); };
    // Three checks pass while the chain is two controllers deep.
    runFor(3 * 2.0);
    EXPECT_EQ(first->presentedViewController(), second);
    second->dismissViewControllerAnimated(false);
    // Dismissing alone does not show the question. It waits for the next two-second check.
    EXPECT_FALSE(question());
    runFor(2.0);
    EXPECT_TRUE(question()) << "shown over the freed presenter at the next check";
}

TEST_F(SocialMediaHelperTests, WithNoAccountAnsweredEventsOnlyCount)
{
    // The no-account flag is set before any event, as if No Twitter had already been answered.
    NSUserDefaults::standardUserDefaults()->setBool(true, SocialNoAccountKey);
    events(12);
    EXPECT_EQ(m_helper->socialEvents(), 12);
    EXPECT_FALSE(shownAlert());
    // No asked flag is written for this version, so the helper neither asked nor marked the
    // version.
    EXPECT_FALSE(stored(SocialMediaHelper::versionKey(SocialAskedKeyFormat)));
}

}
