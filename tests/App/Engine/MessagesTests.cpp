/*
 * Tests how remote messages are chosen and shown. GlobalMessageHelper::sortMessages picks at most
 * one entry from an answer's "releae" or "beta" list, showMessage puts a banner into the key
 * window's root controller, and Messages shows the feedback banners. Each test gets a fresh key
 * window with a root controller and an app version, by default 2.4.1. A message counts as seen
 * through an NSUserDefaults flag named after its list key and id, such as "releaeMessage3".
 * Entries that are passed over leave a reason in the system log.
 */
#include "EngineFixture.h"

#include "Engine/Messages.h"
#include "Support/TestNames.h"

#include <BannerNotification/BannerNotificationView.h>
#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Foundation/NSUserDefaults.h>
#include <Screen/Snapshot.h>
#include <SimulatedDevice/SystemLog.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIViewController.h>
#include <UIKit/UIWindow.h>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

// The app's bundle with its texts, a key window and the banners shown in it.
class MessagesTest : public testing_support::EngineFixture {
protected:
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    std::shared_ptr<UIWindow> window;

    // Installs the bundle again with the message texts and version 2.4.1, then makes a window its
    // key window so banners have a root controller to appear in.
    void SetUp() override
    {
        EngineFixture::SetUp();
        useAppVersion("2.4.1");
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    // Keeps the same identifier and message texts and changes only the version, which the version
    // tests vary.
    void useAppVersion(const std::string& version)
    {
        installMainBundle(testing_support::kAppBundlePath,
            Value(Dictionary {
                { "CFBundleIdentifier", "com.kelvanoria.Tamsio" }, { "CFBundleShortVersionString", version } }),
            "\"SendFeedback\" = \"Send Feedback\";\n\"FeedbackSuccessful\" = \"Thank you!\";\n"
            "\"Error\" = \"Error\";\n\"FeedbackError\" = \"Could not send.\";\n");
    }

    // Looks only at the direct subviews of the controller's view; the const_cast is there because
    // view() is called on a non-const controller.
    static std::vector<std::shared_ptr<BannerNotificationView>> bannersIn(const UIViewController& controller)
    {
        std::vector<std::shared_ptr<BannerNotificationView>> banners;
        for (auto& view : const_cast<UIViewController&>(controller).view()->subviews()) {
            if (auto banner = std::dynamic_pointer_cast<BannerNotificationView>(view))
                banners.push_back(banner);
        }
        return banners;
    }
    // Lists only banners on the root controller; banners on a presented controller are not
    // included.
    std::vector<std::string> bannerTitles() const
    {
        std::vector<std::string> titles;
        for (auto& banner : bannersIn(*root))
            titles.push_back(banner->title());
        return titles;
    }
    bool flag(const std::string& key) { return NSUserDefaults::standardUserDefaults()->boolForKey(key); }

    // Builds a complete message with defaults. Each entry in more overrides the default with the
    // same key, so {"duration", 7.9} replaces 5.
    static Value message(long id, const std::string& version, const std::string& title, Dictionary more = {})
    {
        Dictionary message { { "id", id }, { "version", version }, { "title", title }, { "subtitle", "News" },
            { "type", 1 }, { "duration", 5 }, { "canBeDismissed", true } };
        for (auto& [key, value] : more)
            message[key] = value;
        return Value(std::move(message));
    }
    // Chooses from the answer and lets the chosen message's delay pass.
    void chooseAndWait(const Value& answer)
    {
        GlobalMessageHelper::sortMessages(answer);
        // One second covers the wait for a message whose delay is missing, zero or negative, as
        // MessageDelayTest shows.
        runFor(1.0);
    }
};

struct VersionCase {
    const char* appVersion;
    const char* messageVersion;
    bool shown;
};

class MessageVersionTest : public MessagesTest, public ::testing::WithParamInterface<VersionCase> { };

// A message's version must be contained in the app's version. So "2.1" matches "2.1", "2.1.4" and
// "12.1" but not "2.2", and an empty message version is never shown. The seen flag is set only
// when the banner shows.
TEST_P(MessageVersionTest, AMessageIsForEveryAppVersionThatContainsItsVersion)
{
    useAppVersion(GetParam().appVersion);
    chooseAndWait(Value(Dictionary { { "releae", Array { message(1, GetParam().messageVersion, "Hello") } } }));
    EXPECT_EQ(bannerTitles().size(), GetParam().shown ? 1u : 0u);
    EXPECT_EQ(flag("releaeMessage1"), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Versions, MessageVersionTest,
    ::testing::Values(VersionCase { "2.1", "2.1", true }, VersionCase { "2.1.4", "2.1", true },
        VersionCase { "12.1", "2.1", true }, VersionCase { "2.2", "2.1", false }, VersionCase { "2.1", "", false }),
    [](const auto& info) {
        // Builds the test name from the two versions.
        return testing_support::testName("App", info.param.appVersion, "Message", info.param.messageVersion);
    });

TEST_F(MessagesTest, TheReleaseListWinsEvenWhenEmptyAndTheBetaListNamesItsOwnFlags)
{
    Value beta = Value(Array { message(3, "2.4", "Beta") });
    chooseAndWait(Value(Dictionary { { "releae", Array { message(3, "2.4", "Release") } }, { "beta", beta } }));
    // When both lists are present, the release list is the one chosen.
    EXPECT_EQ(bannerTitles(), std::vector<std::string> { "Release" });
    EXPECT_TRUE(flag("releaeMessage3"));

    // An empty release list still wins, so nothing new shows and the beta flag stays unset.
    chooseAndWait(Value(Dictionary { { "releae", Array {} }, { "beta", beta } }));
    EXPECT_EQ(bannerTitles().size(), 1u) << "an empty release list shows nothing";
    EXPECT_FALSE(flag("betaMessage3"));

    // Without a release list the beta list is used. Its flag name begins with "beta", so id 3
    // shows again even though "releaeMessage3" is set.
    chooseAndWait(Value(Dictionary { { "beta", beta } }));
    EXPECT_EQ(bannerTitles(), (std::vector<std::string> { "Release", "Beta" }));
    EXPECT_TRUE(flag("betaMessage3"));
}

TEST_F(MessagesTest, AtMostOneMessageALaunchTheFirstNotSeenOrAlwaysShown)
{
    NSUserDefaults::standardUserDefaults()->setBool(true, "releaeMessage1");
    Value seenFirst = Value(Dictionary {
        { "releae", Array { message(1, "2.4", "First"), message(2, "2.4", "Second"), message(3, "2.4", "Third") } } });
    chooseAndWait(seenFirst);
    EXPECT_EQ(bannerTitles(), std::vector<std::string> { "Second" });
    EXPECT_TRUE(flag("releaeMessage2"));
    EXPECT_FALSE(flag("releaeMessage3"));

    Value alwaysFirst = Value(Dictionary { { "releae",
        Array { message(1, "2.4", "First", { { "displayAlways", true } }), message(4, "2.4", "Fourth") } } });
    // First has displayAlways, so it shows on every call despite its flag. Only one message is
    // shown per call, so Fourth is never reached.
    for (int launch = 0; launch < 3; ++launch)
        chooseAndWait(alwaysFirst);
    // Banners from earlier calls are still listed, giving four in all.
    EXPECT_EQ(bannerTitles(), (std::vector<std::string> { "Second", "First", "First", "First" }));
    EXPECT_FALSE(flag("releaeMessage4"));
}

struct DelayCase {
    const char* name;
    Value delay;
    // The wait, in seconds, after which the banner is expected.
    double seconds;
};

class MessageDelayTest : public MessagesTest, public ::testing::WithParamInterface<DelayCase> { };

TEST_P(MessageDelayTest, TheBannerComesAfterTheMessagesDelay)
{
    Dictionary more;
    if (!GetParam().delay.isNull())
        more["delay"] = GetParam().delay;
    GlobalMessageHelper::sortMessages(Value(Dictionary { { "releae", Array { message(1, "2.4", "Later", more) } } }));
    // The flag is stored when the banner is scheduled, before the delay has passed.
    EXPECT_TRUE(flag("releaeMessage1")) << "stored when scheduled";
    // With 0.01 s left the banner must not be there yet, and after that last 0.01 s it must be.
    runFor(GetParam().seconds - 0.01);
    EXPECT_TRUE(bannerTitles().empty());
    runFor(0.01);
    EXPECT_EQ(bannerTitles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Delays, MessageDelayTest,
    ::testing::Values(DelayCase { "Zero", Value(0), 1.0 }, DelayCase { "Missing", Value(), 1.0 },
        DelayCase { "TwoAndAHalf", Value(2.5), 2.5 }, DelayCase { "AsText", Value("3"), 3.0 },
        DelayCase { "Negative", Value(-4), 1.0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessagesTest, TheBannerShowsTheMessageWithWholeSecondsAndItsButtonOpensItsAddress)
{
    GlobalMessageHelper::showMessage(message(1, "2.4", "Update",
        { { "duration", 7.9 }, { "type", 9 }, { "canBeDismissed", false }, { "buttonTitle", "Open" },
            { "buttonURL", "https://tamsio.example/update" } }));
    auto banners = bannersIn(*root);
    ASSERT_EQ(banners.size(), 1u);
    // The snapshot shows the type as "(message)", then the title and subtitle, then the button
    // title in brackets.
    EXPECT_EQ(banners[0]->snapshotText(), "(message) Update: News [Open]");
    // A duration of 7.9 is cut to whole seconds, giving 7.
    EXPECT_EQ(banners[0]->duration(), 7);
    EXPECT_EQ(long(banners[0]->type()), 9);
    EXPECT_FALSE(banners[0]->dismissByUser());
    EXPECT_TRUE(banners[0]->tapButton());
    EXPECT_EQ(platform::readFile("/.device/opened-urls.log").value_or(""), "https://tamsio.example/update\n");

    // The second message has an address but no button title.
    GlobalMessageHelper::showMessage(message(2, "2.4", "Plain", { { "buttonURL", "https://tamsio.example/x" } }));
    banners = bannersIn(*root);
    ASSERT_EQ(banners.size(), 1u);
    // Without a button title there is no button, so tapping it reports false.
    EXPECT_FALSE(banners[0]->tapButton()) << "no button title, no button";
    banners[0]->tap();
    // Tapping the banner's body opens nothing either, so the log still holds only the first
    // address.
    EXPECT_EQ(platform::readFile("/.device/opened-urls.log").value_or(""), "https://tamsio.example/update\n");
}

// A served message is text from outside: its escape sequences show as text on the screen, in a
// script's snapshot and in a terminal's, and its address takes one line of the log of opened addresses.
TEST_F(MessagesTest, AServedTitleAndAddressReachTheScreenAndTheLogAsVisibleText)
{
    GlobalMessageHelper::showMessage(message(1, "2.4", "Wipe\033[2JTitle\033]0;owned\007",
        { { "buttonTitle", "Open" }, { "buttonURL", "https://tamsio.example/a\nb\033[2J" } }));
    // The escape and bell bytes appear as the visible text \x1b and \x07.
    const std::string shown = "Wipe\\x1b[2JTitle\\x1b]0;owned\\x07: News [Open]";
    std::string plain = platform::Snapshot::render(*window);
    EXPECT_NE(plain.find(shown), std::string::npos) << plain;
    EXPECT_EQ(plain.find('\033'), std::string::npos) << plain;

    // A terminal snapshot 80 columns wide; it adds escape sequences of its own for styling.
    platform::SnapshotStyle terminal;
    terminal.terminal = true;
    terminal.width = 80;
    std::string styled = platform::Snapshot::render(*window, terminal);
    EXPECT_NE(styled.find(shown), std::string::npos) << styled;
    // Neither the message's clear-screen sequence nor its title-setting sequence reaches the
    // styled output.
    EXPECT_EQ(styled.find("\033[2J"), std::string::npos) << styled;
    EXPECT_EQ(styled.find("\033]"), std::string::npos) << styled;
    EXPECT_NE(styled.find("\033[0m"), std::string::npos) << "the screen's own colours still pass";

    auto banners = bannersIn(*root);
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_TRUE(banners[0]->tapButton());
    EXPECT_EQ(platform::readFile("/.device/opened-urls.log").value_or(""), "https://tamsio.example/a\\u000ab\\u001b[2J\n");
}

TEST_F(MessagesTest, MalformedEntriesArePassedOver)
{
    // A text entry, an empty version and a numeric version are each passed over, and only Good is
    // shown.
    chooseAndWait(Value(Dictionary { { "releae",
        Array { Value("not a message"), message(1, "", "NoVersion"),
            Value(Dictionary { { "id", 5 }, { "version", 2 } }), message(6, "2.4", "Good") } } }));
    EXPECT_EQ(bannerTitles(), std::vector<std::string> { "Good" });
    // A "releae" entry that is not a list, and an answer that is an array rather than a
    // dictionary, both show nothing, so the count stays at one.
    chooseAndWait(Value(Dictionary { { "releae", "not a list" } }));
    chooseAndWait(Value(Array {}));
    EXPECT_EQ(bannerTitles().size(), 1u);
}

TEST_F(MessagesTest, EveryServedMessagePassedOverLeavesALineSayingWhyInTheSystemLog)
{
    NSUserDefaults::standardUserDefaults()->setBool(true, "releaeMessage2");
    // Message 2 is flagged as seen before the choice runs.
    chooseAndWait(Value(Dictionary { { "releae",
        Array { Value("not a message"), Value(Dictionary { { "id", 1 }, { "version", 2.4 } }),
            message(2, "2.4", "Seen"), message(3, "2.5", "Other"), message(4, "2.4", "Shown"),
            message(5, "2.4", "Never reached") } } }));
    EXPECT_EQ(bannerTitles(), std::vector<std::string> { "Shown" });
    std::string log = platform::readFile(platform::kSystemLogPath).value_or("");
    std::vector<std::string> lines;
    // Splits the log at each newline; any text after the last newline is dropped.
    for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(log.substr(start, end - start));
    // Messages are numbered from one by their place in the list, and an id is given when the entry
    // is a dictionary. The version 2.4 is a number, not text, so it is refused. Message 5 comes
    // after the shown one and leaves no line.
    const char* expected[] = {
        "Tamsio_Ruzuz: remote messages: message 1 of \"releae\" is passed over: it is not a dictionary",
        "Tamsio_Ruzuz: remote messages: message 2 of \"releae\" (id 1) is passed over: its \"version\" must be a "
        "text that the app's version contains",
        "Tamsio_Ruzuz: remote messages: message 3 of \"releae\" (id 2) is passed over: it was shown before "
        "(\"releaeMessage2\" is set) and \"displayAlways\" is not true",
        "Tamsio_Ruzuz: remote messages: message 4 of \"releae\" (id 3) is passed over: its version \"2.5\" is not "
        "contained in the app's version \"2.4.1\"",
    };
    ASSERT_EQ(lines.size(), std::size(expected)) << log;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].ends_with(expected[i])) << lines[i];

    chooseAndWait(Value(Dictionary { { "releae", "not a list" } }));
    // A "releae" entry that is not a list leaves one line saying so, at the end of the log.
    EXPECT_TRUE(platform::readFile(platform::kSystemLogPath)
                    .value_or("")
                    .ends_with("remote messages: the \"releae\" entry is not a list\n"));
}

TEST_F(MessagesTest, FeedbackBannersShowOverWhatTheRootPresents)
{
    Messages::feedbackError();
    auto banners = bannersIn(*root);
    ASSERT_EQ(banners.size(), 1u);
    // The feedback error banner has type error, lasts eight seconds and can be dismissed by the
    // user.
    EXPECT_EQ(banners[0]->snapshotText(), "(error) Error: Could not send.");
    EXPECT_EQ(banners[0]->duration(), 8);
    EXPECT_TRUE(banners[0]->canBeDismissedByUser());

    auto presented = std::make_shared<UIViewController>();
    root->presentViewController(presented, false);
    // Once the root presents a controller, the success banner goes onto the presented controller,
    // and the root keeps only its earlier banner.
    Messages::feedbackSent();
    EXPECT_EQ(bannersIn(*root).size(), 1u);
    ASSERT_EQ(bannersIn(*presented).size(), 1u);
    EXPECT_EQ(bannersIn(*presented)[0]->snapshotText(), "(success) Send Feedback: Thank you!");
}

}
