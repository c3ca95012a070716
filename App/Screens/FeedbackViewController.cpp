/*
 * Builds the feedback form and sends it. viewDidLoad sets up the bar and the form. The send button
 * runs validateForm, which marks the failing required rows or calls sendFeedback. sendFeedback
 * checks the stored time of the last accepted send and the screenshot size, then posts the fields
 * built by feedbackParameters while a HUD on the root view controller's view shows the upload.
 * Only an exact "success" reply records the send time, and the helpers in the anonymous namespace
 * turn form values into the texts the request carries.
 */
#include "FeedbackViewController.h"

#include "LeftMenuButton.h"
#include "ScreenEvents.h"

#include <Analytics/AnalyticsKit.h>
#include <Base/Clock.h>
#include <Engine/BatteryDataManager.h>
#include <Engine/Messages.h>
#include <Engine/StringUtilities.h>
#include <Engine/SystemVersion.h>
#include <Engine/WebServiceClient.h>
#include <Engine/WebServiceConfiguration.h>
#include <FlatColors/FlatColors.h>
#include <FormBuilder/FormDescriptor.h>
#include <FormBuilder/FormRowDescriptor.h>
#include <FormBuilder/FormSectionDescriptor.h>
#include <FormBuilder/FormValidator.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSDataBase64.h>
#include <Foundation/NSLocale.h>
#include <Foundation/NSUserDefaults.h>
#include <Foundation/StringCase.h>
#include <QuartzCore/CABasicAnimation.h>
#include <QuartzCore/CALayer.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIBarButtonItem.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIImage.h>
#include <UIKit/UIImagePickerController.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UINavigationItem.h>
#include <UIKit/UIScreen.h>
#include <UIKit/UIWindow.h>

namespace {

// "/tamsio/V1/sendSupportMail.php", kept encoded like every address of the app.
constexpr const char* FeedbackPath = "L3RhbXNpby9WMS9zZW5kU3VwcG9ydE1haWwucGhw";
constexpr const char* FeedbackAppName = "Tamsio Ruzuz";
// The pattern has no anchors, unlike MessagePattern, and it needs a final dot followed by 2 to 64
// letters.
constexpr const char* EmailPattern = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}";
// Six or more characters of any kind: five spaces and a letter pass.
constexpr const char* MessagePattern = "^.{6,}$";
constexpr double RateLimitSeconds = 60;
// A picture must be larger than this in both directions to count: the placeholder icon is not.
constexpr double ScreenshotMinimumSide = 50;
constexpr double HUDSide = 100;
// The side menu's row of the feedback item.
const NSIndexPath kFeedbackMenuItem { 2, 1 };

std::string base64Text(const std::string& text) { return platform::base64EncodedString(text); }

// A missing value becomes the empty string, so every text field of the request is present even
// when its row was left blank.
std::string textOf(const FormValue& value) { return value.isNull() ? std::string() : value.displayText(); }

// Whether the picture is more than a screenshot can be: its base64 would take half again as much
// memory, the request body three times as much.
bool isTooLargeToSend(const FormValue& value)
{
    return value.image && value.image->data()
        && value.image->data()->size() > UIImagePickerController::maximumPictureBytes;
}

// Returns empty text, and so no attachment, in these cases: no image, an image of 50 points or
// less on either side, one over the size limit, or one that gives no PNG. Otherwise it returns the
// PNG in base64, in lines of 64 characters ending in CR LF.
std::string screenshotText(const FormValue& value)
{
    const auto& image = value.image;
    if (!image || !(image->size().width > ScreenshotMinimumSide) || !(image->size().height > ScreenshotMinimumSide)
        || isTooLargeToSend(value))
        return {};
    auto png = UIImagePNGRepresentation(*image);
    if (!png)
        return {};
    return platform::base64EncodedString(*png,
        NSDataBase64Encoding64CharacterLineLength | NSDataBase64EncodingEndLineWithCarriageReturn
            | NSDataBase64EncodingEndLineWithLineFeed);
}

// Sends the MD5 of the battery serial, never the serial itself; a missing manager, a missing
// serial and an empty serial all give FeedbackNoSerialHash.
std::string serialHash()
{
    auto manager = BatteryDataManager::sharedInstance();
    const auto* serial = manager && manager->batterySerial() ? &*manager->batterySerial() : nullptr;
    return serial && !serial->empty() ? md5String(*serial) : FeedbackNoSerialHash;
}

}

// feedbackParameters passes the same email and timestampText to this function and to their own
// fields, so the signature covers exactly the texts that are sent.
std::string feedbackSignature(const std::string& systemVersion, const std::string& constant, const std::string& email,
    const std::string& timestamp)
{
    return md5String(
        base64Text(systemVersion) + constant + base64Text(md5String(email)) + base64Text(md5String(timestamp)));
}

void FeedbackViewController::viewDidLoad()
{
    FormViewController::viewDidLoad();
    setAutomaticallyAdjustsScrollViewInsets(false);
    setUpNavigationBar();
    initializeForm();
}

void FeedbackViewController::viewWillAppear(bool animated)
{
    FormViewController::viewWillAppear(animated);
    auto navigationController = this->navigationController();
    BatteryDataManager::sharedInstance()->applyThemeToNavigationBar(
        navigationController ? navigationController->navigationBar() : nullptr);
    m_host->setSelectedIndexPath(kFeedbackMenuItem);
    logSelectContent(title());
}

void FeedbackViewController::viewWillLayoutSubviews()
{
    FormViewController::viewWillLayoutSubviews();
    auto table = tableView();
    if (!table)
        return;
    // From the top layout guide to the bottom, edge to edge; the last rows scroll clear of the
    // advertising strip.
    table->setFrame(view()->bounds());
    UIEdgeInsets inset = table->contentInset();
    // The bottom inset is bannerHeight plus 20 points of margin: a 50-point banner gives a bottom
    // inset of 70. The other insets keep what the table had.
    inset.bottom = m_host->bannerHeight() + 20;
    table->setContentInset(inset);
}

void FeedbackViewController::setUpNavigationBar()
{
    // A weak reference, so the bar button's closure does not keep the controller alive.
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    navigationItem()->setLeftBarButtonItem(
        UIBarButtonItem::initWithImage(UIImage::imageNamed("menuButton.png"), UIBarButtonItemStyle::Done, [weakSelf] {
            if (auto self = weakSelf.lock())
                openLeftMenu(*self);
        }));
    setTitle(localized("SendFeedback"));
}

void FeedbackViewController::initializeForm()
{
    auto form = FormDescriptor::formDescriptorWithTitle("Send Feedback");

    // Section titles are upper-cased, as every table of the app shows them; footers are sentences.
    auto required = FormSectionDescriptor::formSectionWithTitle(platform::uppercaseString(localized("RequiredFields")));
    required->setFooterTitle(localized("RequiredFooter"));
    form->addFormSection(required);
    // The tag is the key by which feedbackParameters and validateForm find this row. Renaming it
    // here alone would drop the field.
    auto email = FormRowDescriptor::formRowDescriptorWithTag("email", FormRowDescriptorTypeEmail, localized("Email"));
    email->setPlaceholder(localized("Required"));
    email->setTextAlignment(NSTextAlignment::Right);
    email->setRequired(true);
    email->addValidator(FormRegexValidator::formRegexValidatorWithMsg("email validator", EmailPattern));
    required->addFormRow(email);
    auto message = FormRowDescriptor::formRowDescriptorWithTag("message", FormRowDescriptorTypeTextView);
    message->setPlaceholder(localized("MessageDescription"));
    message->setRequired(true);
    // A message of several lines counts all its characters: "." takes the line breaks too.
    message->addValidator(FormRegexValidator::formRegexValidatorWithMsg(
        "At least 6 characters", MessagePattern, NSRegularExpressionDotMatchesLineSeparators));
    required->addFormRow(message);

    auto optional = FormSectionDescriptor::formSectionWithTitle(platform::uppercaseString(localized("OptionalFields")));
    optional->setFooterTitle(localized("OptionalFooter"));
    form->addFormSection(optional);
    auto name = FormRowDescriptor::formRowDescriptorWithTag("name", FormRowDescriptorTypeName, localized("Name"));
    name->setPlaceholder(localized("Optional"));
    name->setTextAlignment(NSTextAlignment::Right);
    optional->addFormRow(name);
    optional->addFormRow(FormRowDescriptor::formRowDescriptorWithTag(
        "sendCopy", FormRowDescriptorTypeBooleanSwitch, localized("SendCopy")));
    auto screenshot = FormRowDescriptor::formRowDescriptorWithTag(
        "screenshot", FormRowDescriptorTypeImage, localized("AttachScreenshot"));
    // The icon fills the image row until a picture is picked. screenshotText's minimum side is
    // what keeps it out of the request.
    if (auto icon = UIImage::imageNamed("PhotoIcon-21.png"))
        screenshot->setImageValue(icon->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate));
    optional->addFormRow(screenshot);

    auto last = FormSectionDescriptor::formSectionWithTitle();
    form->addFormSection(last);
    auto button
        = FormRowDescriptor::formRowDescriptorWithTag("button", FormRowDescriptorTypeButton, localized("SendFeedback"));
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    // The cast holds because weakSelf was taken from this controller. Being weak, the button's
    // action does not keep the form's owner alive.
    button->setAction([weakSelf](FormRowDescriptor& row) {
        if (auto self = std::static_pointer_cast<FeedbackViewController>(weakSelf.lock()))
            self->validateForm(row);
    });
    last->addFormRow(button);

    setForm(form);
}

void FeedbackViewController::validateForm(FormRowDescriptor& sender)
{
    deselectFormRow(sender);
    auto errors = formValidationErrors();
    for (const auto& error : errors) {
        const std::string& tag = error.row->tag();
        // Only the two required rows are marked, but errors on any other row still block the send
        // below.
        if (tag != "email" && tag != "message")
            continue;
        auto cell = shownCellForFormRow(*error.row);
        // A row scrolled out of sight has no cell to mark, yet its error still counts.
        if (!cell)
            continue;
        if (tag == "email") {
            cell->setBackgroundColor(platform::flatColor(platform::FlatColorName::Red));
            // The cell turns red at once and fades back to white over one second.
            UIView::animateWithDuration(1.0, [cell] { cell->setBackgroundColor(UIColor::whiteColor()); });
        }
        animateCell(*cell);
    }
    if (errors.empty())
        sendFeedback();
}

void FeedbackViewController::animateCell(UITableViewCell& cell)
{
    // Because the animation is additive, the keyframes are offsets from the current x. The cell
    // swings 20 points right, 20 left, 10 right and back in half a second.
    auto shake = CAKeyframeAnimation::animationWithKeyPath("position.x");
    shake->setValues({ 0, 20, -20, 10, 0 });
    shake->setKeyTimes({ 0, 1.0 / 6, 0.5, 5.0 / 6, 1 });
    shake->setDuration(0.5);
    shake->setAdditive(true);
    shake->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut));
    cell.layer()->addAnimation(shake, "shake");
}

platform::FormFields FeedbackViewController::feedbackParameters(double timestamp) const
{
    auto values = formValues();
    // A tag absent from the values gives a null FormValue, which textOf turns into empty text.
    auto value = [&](const char* tag) { return values.contains(tag) ? values.at(tag) : FormValue {}; };
    std::string systemVersion = UIDevice::currentDevice()->systemVersion();
    std::string email = textOf(value("email"));
    FormValue sendCopy = value("sendCopy");
    // This is formatted once with "%f", which gives six decimals, for example 700000000.123456.
    // The same text goes into both the time-stamp field and the signature.
    std::string timestampText = platform::stringWithFormat("%f", timestamp);
    // Every field name comes from the web-service settings. sendCopy is "1" only for a non-null
    // value that reads true.
    return {
        { webServiceSetting(FeedbackAppNameParameter), FeedbackAppName },
        { webServiceSetting(FeedbackAppVersionParameter), SystemVersion::sharedInstance()->appVersion().stringValue() },
        { webServiceSetting(FeedbackSystemVersionParameter), systemVersion },
        { webServiceSetting(FeedbackSerialHashParameter), serialHash() },
        { webServiceSetting(FeedbackLocaleParameter), NSLocale::currentLocale()->localeIdentifier() },
        { webServiceSetting(FeedbackModelParameter), SystemVersion::sharedInstance()->platform() },
        { webServiceSetting(FeedbackEmailParameter), email },
        { webServiceSetting(FeedbackMessageParameter), textOf(value("message")) },
        { webServiceSetting(FeedbackNameParameter), textOf(value("name")) },
        { webServiceSetting(FeedbackSendCopyParameter), !sendCopy.isNull() && sendCopy.value.boolValue() ? "1" : "0" },
        { webServiceSetting(FeedbackScreenshotParameter), screenshotText(value("screenshot")) },
        { webServiceSetting(FeedbackTimestampParameter), timestampText },
        { webServiceSetting(FeedbackSignatureParameter),
            feedbackSignature(systemVersion, webServiceSetting(FeedbackSignatureKey), email, timestampText) },
    };
}

void FeedbackViewController::showAlert(const std::string& title, const std::string& message)
{
    auto alert = UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle(localized("Back"), UIAlertActionStyle::Cancel, nullptr));
    presentViewController(alert, true);
}

void FeedbackViewController::sendFeedback()
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    double last = defaults->doubleForKey(webServiceSetting(LastFeedbackSentKey));
    double now = platform::now();
    // A last send stored in the future (the clock was set back since) starts no wait.
    if (last != 0 && last + RateLimitSeconds >= now && last <= now) {
        // Example: with last at 1000 and now at 1030, 1060 ≥ 1030 and 1000 ≤ 1030, so the wait
        // alert shows. With now at 1061 the send goes ahead.
        showAlert(localized("SendFeedback"), localized("SendFeedbackWaitMessage"));
        return;
    }

    // This is checked before any request or HUD, because screenshotText would otherwise quietly
    // send no picture.
    if (isTooLargeToSend(formValues()["screenshot"])) {
        showAlert(localized("SendFeedback"), localized("ScreenshotTooLarge"));
        return;
    }

    std::string encodedBase = webServiceSetting(EncodedFeedbackBaseAddress);
    auto client = makeWebServiceClient(encodedBase);
    // Raw keeps the reply as bytes, so the comparison with "success" below sees it unchanged.
    client->setResponseSerialization(HTTPClient::ResponseSerialization::Raw);
    platform::FormFields parameters = feedbackParameters(platform::nowSinceReferenceDate());

    auto hud = std::make_shared<ProgressHUD>(std::make_shared<ProgressViewRing>());
    hud->setProgressViewSize({ HUDSide, HUDSide });
    CGRect screen = UIScreen::mainScreen()->bounds();
    // The HUD is centred on the screen: a 375×667 screen at origin 0 puts it at (187.5, 333.5).
    hud->setAnimationPoint({ screen.origin.x + screen.width() / 2, screen.origin.y + screen.height() / 2 });
    hud->setIndeterminate(false);
    hud->setStatus(localized("SendingMessage"));
    hud->setProgress(0, false);
    m_feedbackProgressHUD = hud;
    auto window = UIApplication::sharedApplication().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (root)
        root->view()->addSubview(hud);
    hud->show(true);

    client->POST(
        base64Decoded(encodedBase) + base64Decoded(FeedbackPath), parameters,
        [hud](double fractionCompleted) { hud->setProgress(fractionCompleted, true); },
        [hud](const platform::Value& response) {
            hud->hide(true);
            const platform::Data* body = response.data();
            // A reply with no data reads as empty text and counts as an error.
            std::string text = body ? std::string(body->begin(), body->end()) : std::string();
            // Exactly "success": a line break after it is another answer.
            if (text == "success") {
                auto defaults = NSUserDefaults::standardUserDefaults();
                // Only an accepted send starts the 60-second wait. Errors leave the stored time as
                // it was, so the user can try again at once.
                defaults->setDouble(platform::now(), webServiceSetting(LastFeedbackSentKey));
                defaults->synchronize();
                Messages::feedbackSent();
            } else {
                Messages::feedbackError();
            }
        },
        [hud](const HTTPClientError&) {
            hud->hide(true);
            Messages::feedbackError();
        });
}
