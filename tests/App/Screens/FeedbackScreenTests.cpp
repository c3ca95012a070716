// The feedback screen in the app's window, opened from the side menu, sending to the device's web
// service in the test's process: the form as drawn, the validators and the marks of failing rows, the
// thirteen fields and their signature, a screenshot sent whole, the 60 s wait after an accepted
// feedback, and the outcome banners of every kind of failure.

#include "App/Shell/ShellFixture.h"
#include "Platform/HTTPClient/SilentListener.h"
#include "Support/TestCertificates.h"
#include "Support/TestImages.h"
#include "Support/TestNames.h"

#include "Engine/StringUtilities.h"
#include "Screens/FeedbackViewController.h"

#include <WebService.h>

#include <BannerNotification/BannerNotificationView.h>
#include <Base/BackgroundWork.h>
#include <FlatColors/FlatColors.h>
#include <FormBuilder/FormDescriptor.h>
#include <Foundation/Format.h>
#include <QuartzCore/CABasicAnimation.h>
#include <QuartzCore/CALayer.h>
#include <Screen/Snapshot.h>
#include <SimulatedDevice/HTTPTransfer.h>
#include <UIKit/AnimationRecorder.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIImagePickerController.h>
#include <UIKit/UINavigationController.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace {

using platform::Value;

// Path of the feedback request: feedbacks() filters the service log by it, and answer() keys the
// configured answer by it.
constexpr const char* kFeedbackPath = "/tamsio/V1/sendSupportMail.php";
constexpr const char* kFeedbackHost = "support.tamsio.example";
// Field names of the sent form, used only to look up values.
constexpr const char* kEmail = "b2da5963390935dc6b5871c74e0691f4";
constexpr const char* kSystemVersion = "b91fa789963f8a5e82ec0b4e976a4acf";
constexpr const char* kLocale = "b537bf58a8a6474b508e9bddcf34226e";
constexpr const char* kModel = "b0208a0718eb72fc304d0e940c9e7e9e";
constexpr const char* kSerialHash = "ee93bf2fbe96d9b778d9c363ef134a5c";
constexpr const char* kName = "ce7fd2eb5a63826a48c0d0b5d7e1252d";
constexpr const char* kSendCopy = "d95c4a2fdbca4a813bc87d0129f18df3";
constexpr const char* kScreenshot = "ca7eabda727c7d18883173e9578c5b8b";
constexpr const char* kTimestamp = "e48f3a19b268dc29188693e237d9d132";
constexpr const char* kSignature = "ce572697acfc3fee6e83e31b4b40e849";
// Defaults key where an accepted send stores its time. The one-minute wait is measured from this
// value.
constexpr const char* kLastFeedbackSentKey = "e35ab557b8a9d912d82dd0e616726db8";

// Digests and encoding written out here, apart from the app's helpers, to check the signature.
std::string digestHex(const EVP_MD* kind, const std::string& text)
{
    // EVP_MAX_MD_SIZE fits any digest; length receives the actual size, 16 bytes for MD5 and 32
    // for SHA-256.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, kind, nullptr);
    std::string hex;
    // Two lowercase hex digits per byte, so an MD5 gives 32 characters.
    for (unsigned i = 0; i < length; ++i)
        hex += platform::stringWithFormat("%02x", digest[i]);
    return hex;
}

std::string md5Hex(const std::string& text) { return digestHex(EVP_md5(), text); }

std::string base64(const std::string& bytes)
{
    // EVP_EncodeBlock writes 4 characters per 3 bytes, rounded up, plus a terminating NUL. The
    // extra byte holds the NUL, and the resize cuts it off: 6 bytes give 8 characters. No line
    // breaks are inserted.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(size_t(written));
    return out;
}

// Returns the first field with that name. A missing field records a non-fatal failure and returns
// empty, so the test goes on.
std::string field(const platform::FormFields& fields, const std::string& name)
{
    for (auto& [key, value] : fields) {
        if (key == name)
            return value;
    }
    ADD_FAILURE() << "no field " << name;
    return {};
}

class FeedbackScreen : public testing_support::ShellFixture {
protected:
    std::unique_ptr<device::WebService> service;

    void SetUp() override
    {
        ShellFixture::SetUp(); // installs the bundle's pictures, the photo row's icon among them
        // The test authority's certificate goes into the bundle as DER. The other-authority
        // failure case overwrites it.
        writeFile(std::string(testing_support::kAppBundlePath) + "/ca.cer",
            device::derOfCertificate(testing_support::testCertificates().authority.certificatePEM));
        service = std::make_unique<device::WebService>(testing_support::testCertificates().server);
        // Port 0 lets the system pick a free port, which mapHosts then points both hosts at.
        auto started = service->start("127.0.0.1", 0);
        ASSERT_TRUE(started) << started.error();
        mapHosts(service->port());
        NSUserDefaults::standardUserDefaults()->setBool(true, SideMenuViewController::faqAnsweredKey());
        BatteryDataManager::sharedInstance();
        launchWindow();
        drawer()->openLeftSide(true);
        ASSERT_TRUE(menu()->myTableView()->tapRowAtIndexPath({ 2, 1 }));
        UIApplication::sharedApplication().keyWindow()->layoutIfNeeded();
        // If the centre controller is not a navigation controller, or its top is not the feedback
        // screen, screen stays null and SetUp fails.
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(drawer()->centerViewController());
        screen
            = navigation ? std::dynamic_pointer_cast<FeedbackViewController>(navigation->topViewController()) : nullptr;
        ASSERT_TRUE(screen);
    }
    void TearDown() override
    {
        // The service is stopped before the shell is torn down.
        service.reset();
        ShellFixture::TearDown();
    }

    std::shared_ptr<FeedbackViewController> screen;

    void mapHosts(int port)
    {
        // Both hosts go to the same local port. Failure cases call this again to point them at a
        // closed or silent port.
        writePlist(std::string(platform::DeviceHosts::path),
            platform::Dictionary { { kFeedbackHost, "127.0.0.1:" + std::to_string(port) },
                { "api.tamsio.example", "127.0.0.1:" + std::to_string(port) } });
    }
    void fill(const std::string& email = "owner@example.org", const std::string& message = "The app is fine.")
    {
        screen->enterText("email", email);
        screen->enterText("message", message);
    }
    void send()
    {
        // A failed assertion here ends only this helper; the calling test continues.
        ASSERT_TRUE(screen->tapRow("button"));
        settle();
    }
    void settle()
    {
        // Background work, the request itself, must finish first, for at most 20. Then the main
        // run loop runs its completion, such as the banner and the hidden HUD.
        ASSERT_TRUE(platform::BackgroundWork::waitUntilIdle(20));
        runUntilIdle();
    }
    std::shared_ptr<UIAlertController> shownAlert()
    {
        return std::dynamic_pointer_cast<UIAlertController>(
            UIApplication::sharedApplication().keyWindow()->topmostViewController());
    }
    void answer(platform::Dictionary configured)
    {
        // Rewrites the whole answers file, so each call replaces earlier answers. An empty
        // dictionary gives the service's default answer, which the app accepts.
        writePlist(std::string(device::kWebServiceAnswersPath),
            platform::Dictionary { { kFeedbackPath, Value(std::move(configured)) } });
    }
    std::vector<device::WebServiceRequest> feedbacks()
    {
        std::vector<device::WebServiceRequest> found;
        for (auto& request : device::loggedWebServiceRequests()) {
            if (request.path == kFeedbackPath)
                found.push_back(request);
        }
        return found;
    }
    // The text of the banner the root shows last; empty without one.
    std::string lastBanner()
    {
        // All root subviews are scanned and the last shown banner wins, so an older banner does
        // not mask a newer one.
        std::string text;
        for (auto& view : drawer()->view()->subviews()) {
            if (auto banner = std::dynamic_pointer_cast<BannerNotificationView>(view); banner && banner->isShown())
                text = banner->snapshotText();
        }
        return text;
    }
    std::vector<std::string> failingTags()
    {
        std::vector<std::string> tags;
        for (auto& error : screen->formValidationErrors())
            tags.push_back(error.row->tag());
        return tags;
    }
    std::shared_ptr<UITableViewCell> cellOf(const char* tag)
    {
        // formRowWithTag is dereferenced, so the tag must name a row of the form.
        return screen->shownCellForFormRow(*screen->form()->formRowWithTag(tag));
    }
};

struct ValidatorCase {
    const char* name;
    const char* tag;
    const char* text;
    // True when no row fails after the field is filled.
    bool passes;
};

class FeedbackValidatorTest : public FeedbackScreen, public testing::WithParamInterface<ValidatorCase> { };

TEST_P(FeedbackValidatorTest, AcceptsOnlyAWholeAddressAndSixCharacters)
{
    // Both required fields are first filled validly, so only the field under test can fail.
    fill();
    screen->enterText(GetParam().tag, GetParam().text);
    EXPECT_EQ(failingTags().empty(), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(Values, FeedbackValidatorTest,
    testing::Values(ValidatorCase { "Address", "email", "owner@example.org", true },
        ValidatorCase { "AddressWithSignsAndSubdomain", "email", "o.w-n_e%r+1@mail.example.co", true },
        ValidatorCase { "TopLevelOf64Letters", "email",
            "a@b.abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijkl", true },
        ValidatorCase { "DomainWithoutDot", "email", "owner@example", false },
        ValidatorCase { "OneLetterTopLevel", "email", "owner@example.o", false },
        ValidatorCase { "NoLocalPart", "email", "@example.org", false },
        ValidatorCase { "TextAroundAnAddress", "email", "mail owner@example.org now", false },
        ValidatorCase { "FiveCharacters", "message", "Hello", false },
        ValidatorCase { "SixCharacters", "message", "Hello!", true },
        ValidatorCase { "SixOverTwoLines", "message", "Hel\nlo", true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FeedbackScreen, AnUntouchedFormMarksBothRequiredCellsAndSendsNothing)
{
    std::vector<std::optional<UIColor>> colourAtFade;
    auto email = cellOf("email");
    platform::AnimationRecorder::shared().clear();
    // Records the address cell's colour whenever a 1.0 s animation is recorded. Exactly one such
    // animation is expected, seen while the cell is red, and the cell ends white.
    platform::AnimationRecorder::shared().setObserver([&](const platform::AnimationRecord& record) {
        if (record.duration == 1.0)
            colourAtFade.push_back(email->backgroundColor());
    });
    send();
    EXPECT_EQ(failingTags(), (std::vector<std::string> { "email", "message" }));
    EXPECT_TRUE(feedbacks().empty());

    ASSERT_EQ(colourAtFade.size(), 1u) << "only the address fades, over 1 s";
    EXPECT_EQ(colourAtFade[0], platform::flatColor(platform::FlatColorName::Red));
    EXPECT_EQ(email->backgroundColor(), UIColor::whiteColor());
    for (const char* tag : { "email", "message" }) {
        // The shake is an additive key-frame animation on position.x: 0, 20, −20, 10, 0 over 0.5
        // s, easing out.
        auto shake = cellOf(tag)->layer()->animationForKey<CAKeyframeAnimation>("shake");
        ASSERT_TRUE(shake) << tag;
        EXPECT_EQ(shake->keyPath(), "position.x");
        EXPECT_TRUE(shake->isAdditive());
        EXPECT_EQ(shake->values(), (std::vector<Value> { 0, 20, -20, 10, 0 }));
        EXPECT_EQ(shake->duration(), 0.5);
        EXPECT_EQ(shake->timingFunction().name, kCAMediaTimingFunctionEaseOut);
    }
    // The optional name row is valid and so is not shaken.
    EXPECT_FALSE(cellOf("name")->layer()->animationForKey<CAKeyframeAnimation>("shake"));
    EXPECT_FALSE(screen->feedbackProgressHUD()) << "nothing was sent";
}

TEST_F(FeedbackScreen, TheServiceSeesThirteenSignedFieldsAndAcceptsThem)
{
    // Set before the send, so the system-version, model and locale fields carry these values.
    setDeviceSettings(Value(
        platform::Dictionary { { "systemVersion", "12.4.7" }, { "model", "iPhone11,8" }, { "locale", "de_CH" } }));
    fill();
    // The button is tapped without settling, so the HUD can be checked while the request is still
    // open.
    ASSERT_TRUE(screen->tapRow("button"));
    // Shown over the whole window while the request is under way.
    auto hud = screen->feedbackProgressHUD();
    ASSERT_TRUE(hud);
    EXPECT_TRUE(hud->isVisible());
    EXPECT_EQ(hud->superview(), drawer()->view().get());
    EXPECT_EQ(hud->progress(), 0);
    settle();
    auto sent = feedbacks();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].host, kFeedbackHost);
    EXPECT_EQ(sent[0].fields.size(), 13u);
    const auto& fields = sent[0].fields;
    EXPECT_EQ(field(fields, "f2db820a9bbcaf203a039892bd08db94"), "Tamsio Ruzuz");
    EXPECT_EQ(field(fields, "ef1d3b0e01f819e8ecd23cbbb1963eba"), "2.4.1");
    // The serial field is the lowercase MD5 hex of the device's serial, not the serial itself.
    EXPECT_EQ(field(fields, kSerialHash), md5Hex("F5D8123ABCD"));
    EXPECT_EQ(field(fields, kEmail), "owner@example.org");
    EXPECT_EQ(field(fields, "e36874f7f793748b822f56e0f64be8a8"), "The app is fine.");
    EXPECT_EQ(field(fields, kName), "");
    EXPECT_EQ(field(fields, kSendCopy), "0") << "an untouched switch";
    EXPECT_EQ(field(fields, kScreenshot), "") << "the placeholder icon is no screenshot";

    EXPECT_EQ(field(fields, kSystemVersion), "12.4.7");
    EXPECT_EQ(field(fields, kModel), "iPhone11,8");
    EXPECT_EQ(field(fields, kLocale), "de_CH");

    // Seconds since 2001 with six decimals, as sent; the signature is made of the values the test set.
    std::string timestamp = platform::stringWithFormat("%f", platform::nowSinceReferenceDate());
    EXPECT_EQ(field(fields, kTimestamp), timestamp);
    // MD5 hex of four joined parts: base64 of the system version, a constant string, base64 of the
    // MD5 hex of the address, and base64 of the MD5 hex of the timestamp.
    EXPECT_EQ(field(fields, kSignature),
        md5Hex(base64("12.4.7") + "5f3c8a1e9b2d4f60a7c1e3b5d9f28a4c" + base64(md5Hex("owner@example.org"))
            + base64(md5Hex(timestamp))));

    EXPECT_EQ(lastBanner(), "(success) Send Feedback: Thank you, we will get back to you soon.");
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->doubleForKey(kLastFeedbackSentKey), platform::now());
    // The same HUD object is kept, hidden and detached, for the next send.
    EXPECT_EQ(screen->feedbackProgressHUD(), hud);
    EXPECT_FALSE(hud->isVisible());
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_EQ(hud->status(), "Sending...");
}

TEST_F(FeedbackScreen, ASwitchTurnedOnAndOffSendsZeroAndAPictureGoesInLinesOf64)
{
    fill();
    const std::string photos = UIImagePickerController::photoLibraryPath;
    // pngOfSize takes width, height and byte size. One picture is 51 wide and the other 50, on
    // either side of the width limit.
    writeFile(photos + "/big.png", testing_support::pngOfSize(51, 200, 300));
    writeFile(photos + "/small.png", testing_support::pngOfSize(50, 200, 300));
    ASSERT_TRUE(screen->toggleSwitch("sendCopy"));
    // Two toggles leave the switch off, so "0" is sent.
    ASSERT_TRUE(screen->toggleSwitch("sendCopy"));
    screen->enterText("name", "Kim");
    ASSERT_TRUE(screen->choosePhoto("screenshot", "big.png"));
    // feedbackParameters builds the fields with the given timestamp, 1.5, without sending.
    auto fields = screen->feedbackParameters(1.5);
    EXPECT_EQ(field(fields, kSendCopy), "0");
    EXPECT_EQ(field(fields, kName), "Kim");
    EXPECT_EQ(field(fields, kTimestamp), "1.500000");
    std::string picture = field(fields, kScreenshot);
    std::string oneLine = base64(testing_support::pngOfSize(51, 200, 300));
    ASSERT_GT(oneLine.size(), 128u);
    std::string lines;
    // The base64 is split into 64-character lines joined by CRLF, with no trailing break. The size
    // check above ensures at least three lines.
    for (size_t at = 0; at < oneLine.size(); at += 64)
        lines += (at ? "\r\n" : "") + oneLine.substr(at, 64);
    EXPECT_EQ(picture, lines);

    // A third toggle turns the switch on, and the 50-wide picture is then left out.
    ASSERT_TRUE(screen->toggleSwitch("sendCopy"));
    ASSERT_TRUE(screen->choosePhoto("screenshot", "small.png"));
    fields = screen->feedbackParameters(1.5);
    EXPECT_EQ(field(fields, kSendCopy), "1");
    EXPECT_EQ(field(fields, kScreenshot), "") << "50 pt wide is not wider than 50";
}

TEST_F(FeedbackScreen, AScreenshotOfAPhoneReachesTheServiceWhole)
{
    // A picture the size a phone's screenshot takes, far over the 8 KB of a small form.
    const std::string picture = testing_support::pngOfSize(750, 1334, 900 * 1024);
    writeFile(std::string(UIImagePickerController::photoLibraryPath) + "/IMG_0001.PNG", picture);
    fill();
    ASSERT_TRUE(screen->choosePhoto("screenshot", "IMG_0001.PNG"));
    send();
    auto sent = feedbacks();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].status, 200);
    // The service logs the picture it received by its type, length and digest.
    ASSERT_TRUE(sent[0].longValues.contains(kScreenshot));
    const auto& screenshot = sent[0].longValues.at(kScreenshot);
    EXPECT_EQ(screenshot.pictureType, "image/png");
    EXPECT_EQ(screenshot.pictureLength, picture.size());
    EXPECT_EQ(screenshot.pictureSHA256, digestHex(EVP_sha256(), picture));
    EXPECT_EQ(lastBanner(), "(success) Send Feedback: Thank you, we will get back to you soon.");
}

TEST_F(FeedbackScreen, APictureLargerThanAnyScreenshotIsNotSentAndTheOwnerIsTold)
{
    fill();
    auto row = screen->form()->formRowWithTag("screenshot");
    // The picture is set straight on the row at the picker's maximumPictureBytes. The send is then
    // refused with an alert, before any request or HUD.
    row->setImageValue(UIImage::imageWithData(
        testing_support::pngOfSize(2000, 2000, UIImagePickerController::maximumPictureBytes), 1, "huge.png"));
    send();
    EXPECT_TRUE(feedbacks().empty());
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "The screenshot is too large to send. Please choose a picture of at most 16 MB.");
    EXPECT_FALSE(screen->feedbackProgressHUD()) << "nothing was sent";
    EXPECT_EQ(field(screen->feedbackParameters(0), kScreenshot), "") << "never encoded";
}

TEST_F(FeedbackScreen, TheFormShowsUpperCaseHeadersItsFootersAndTheWholeMessage)
{
    // The message is long enough to wrap over several lines. The snapshot must show it whole,
    // without an ellipsis.
    screen->enterText("message",
        "The battery page shows a health of 104 percent after the last update, and the "
        "chart stops in May.\nThanks!");
    std::string screenText = snapshot();
    for (const char* shown : { "== REQUIRED ==", "== OPTIONAL ==", "We answer to this address.",
             "A screenshot helps us see what you see.", "the last update, and the chart stops in May.", "Thanks!" })
        EXPECT_NE(screenText.find(shown), std::string::npos) << shown << "\n" << screenText;
    EXPECT_EQ(screenText.find("…"), std::string::npos) << "no line is cut\n" << screenText;
    // The required section's footer must come before the optional header.
    EXPECT_LT(screenText.find("We answer to this address."), screenText.find("== OPTIONAL =="))
        << "the footer closes its own section";
}

TEST_F(FeedbackScreen, AnAcceptedFeedbackStartsAMinuteOfWaitingAndAFailedOneDoesNot)
{
    fill();
    // A 500 fails, and so does a body of "success" with a line break. Both requests reach the
    // service, but neither stores a send time.
    answer({ { "status", 500 } });
    send();
    EXPECT_EQ(lastBanner(), "(error) Error: Your feedback could not be sent. Please try again.");
    answer({ { "body", "success\n" } });
    send();
    EXPECT_EQ(feedbacks().size(), 2u) << "a failure starts no wait";
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(kLastFeedbackSentKey).isNull())
        << "\"success\" with a line break is no success";

    // The default answer is accepted and stores the time. 30 s later a send is refused by an alert
    // with one cancel button, and no request goes out.
    answer({});
    send();
    EXPECT_EQ(feedbacks().size(), 3u);
    runFor(30);
    send();
    auto alert = std::dynamic_pointer_cast<UIAlertController>(
        UIApplication::sharedApplication().keyWindow()->topmostViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Send Feedback");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->style(), UIAlertActionStyle::Cancel);
    EXPECT_TRUE(alert->chooseActionAtIndex(0));
    EXPECT_EQ(feedbacks().size(), 3u);

    // 30 + 31 s is past the minute, so the next send goes out.
    runFor(31);
    send();
    EXPECT_EQ(feedbacks().size(), 4u);
    EXPECT_EQ(screen->form()->formRowWithTag("email")->value().value.stringValue(), "owner@example.org")
        << "the form keeps its values";
}

TEST_F(FeedbackScreen, ASendStoredInTheFutureStartsNoWait)
{
    // The clock was set back since the last send: waiting for it would take an hour.
    NSUserDefaults::standardUserDefaults()->setDouble(platform::now() + 3600, kLastFeedbackSentKey);
    fill();
    send();
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(feedbacks().size(), 1u);
}

// Each kind breaks the send a different way: a configured answer, a closed port, a certificate of
// another authority, or a listener that never answers.
enum class Fault { Answer, NoConnection, OtherAuthority, TimeOut };

struct FailureCase {
    const char* name;
    Fault fault;
    platform::Dictionary answer;
};

class FeedbackFailure : public FeedbackScreen, public testing::WithParamInterface<FailureCase> { };

TEST_P(FeedbackFailure, ShowsTheErrorBannerAndLeavesTheOwnerFreeToRetry)
{
    const auto& test = GetParam();
    // Made for every case but used only by TimeOut.
    testing_support::SilentListener silent;
    switch (test.fault) {
    case Fault::Answer:
        answer(test.answer);
        break;
    case Fault::NoConnection: {
        // The inner listener takes a free port and closes it at the end of the block, so
        // connections to that port fail.
        int port = 0;
        {
            testing_support::SilentListener closed;
            port = closed.port();
        }
        mapHosts(port);
        break;
    }
    case Fault::OtherAuthority:
        // The bundle now trusts another authority, so the local service's certificate fails
        // verification.
        writeFile(std::string(testing_support::kAppBundlePath) + "/ca.cer",
            device::derOfCertificate(testing_support::testCertificates().otherAuthority.certificatePEM));
        break;
    case Fault::TimeOut:
        mapHosts(silent.port());
        break;
    }
    fill();
    ASSERT_TRUE(screen->tapRow("button"));
    // The listener takes the connection and never answers. The HUD must still be up; then the
    // clock moves 30 s so the request times out before settling.
    if (test.fault == Fault::TimeOut) {
        ASSERT_TRUE(silent.accept());
        EXPECT_TRUE(screen->feedbackProgressHUD()->isVisible()) << "still waiting";
        clock().advance(30);
    }
    settle();

    // Every fault ends the same way: the error banner, the HUD hidden and detached, no stored send
    // time, and the form's values kept.
    EXPECT_EQ(lastBanner(), "(error) Error: Your feedback could not be sent. Please try again.");
    auto hud = screen->feedbackProgressHUD();
    ASSERT_TRUE(hud);
    EXPECT_FALSE(hud->isVisible());
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(kLastFeedbackSentKey).isNull());
    EXPECT_EQ(screen->form()->formRowWithTag("email")->value().value.stringValue(), "owner@example.org");
}

INSTANTIATE_TEST_SUITE_P(Faults, FeedbackFailure,
    testing::Values(FailureCase { "ServerError", Fault::Answer, { { "status", 500 } } },
        FailureCase { "NotFound", Fault::Answer, { { "status", 404 }, { "body", "success" } } },
        FailureCase { "Redirect", Fault::Answer, { { "status", 302 }, { "body", "success" } } },
        FailureCase { "OtherBody", Fault::Answer, { { "body", "signature mismatch" } } },
        FailureCase { "NoConnection", Fault::NoConnection, {} },
        FailureCase { "CertificateOfAnotherAuthority", Fault::OtherAuthority, {} },
        FailureCase { "TimeOut", Fault::TimeOut, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FeedbackScreen, WithoutASerialTheHashFieldSaysSo)
{
    auto registry = defaultRegistry();
    // The serial is removed from the registry and the data manager re-reads it, so the hash field
    // carries FeedbackNoSerialHash instead of a digest.
    registry.erase("Serial");
    writeRegistry(registry);
    BatteryDataManager::sharedInstance()->refreshBatteryData();
    fill();
    EXPECT_EQ(field(screen->feedbackParameters(0), kSerialHash), FeedbackNoSerialHash);
}

}
