/*
 * Drives a contact form on a simulated device through its rows, its photo picker, the terminal's
 * host commands and the rendered screen. ContactForm builds the form once, with two required rows
 * in the first section, a switch and an image row in the second, and a button in the last whose
 * action counts sends. Before each test the fixture shows that form as the root of a 375 by 667
 * key window. The picture tests lay out files inside the device root and in a folder beside it to
 * check which library files the picker takes and how it explains a refusal. Banner, HUD and
 * animation tests reuse the same window.
 */
#include "Support/DeviceFixture.h"
#include "Support/TestImages.h"
#include "Support/TestNames.h"

#include <BannerNotification/BannerNotificationView.h>
#include <CommandLoop/HostCommands.h>
#include <FormBuilder/FormCells.h>
#include <FormBuilder/FormDescriptor.h>
#include <FormBuilder/FormRowDescriptor.h>
#include <FormBuilder/FormSectionDescriptor.h>
#include <FormBuilder/FormValidator.h>
#include <FormBuilder/FormViewController.h>
#include <ProgressHUD/ProgressHUD.h>
#include <QuartzCore/CABasicAnimation.h>
#include <QuartzCore/CALayer.h>
#include <Screen/Snapshot.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIImage.h>
#include <UIKit/UIImagePickerController.h>
#include <UIKit/UITableView.h>
#include <UIKit/UIWindow.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A contact form: a required address checked by a pattern, a required text, a switch, a picture and
// a button that counts its taps.
class ContactForm : public FormViewController {
public:
    // Only the button's action raises this. Tests read it to see that "send" tapped the button and
    // that refused commands did not.
    int sends { 0 };

    ContactForm()
    {
        auto form = FormDescriptor::formDescriptorWithTitle("Contact");
        auto required = FormSectionDescriptor::formSectionWithTitle("Required");
        form->addFormSection(required);
        auto email = FormRowDescriptor::formRowDescriptorWithTag("email", FormRowDescriptorTypeEmail, "Email");
        email->setRequired(true);
        email->addValidator(FormRegexValidator::formRegexValidatorWithMsg("no address", "[a-z]+@[a-z]+\\.[a-z]{2,}"));
        required->addFormRow(email);
        auto message = FormRowDescriptor::formRowDescriptorWithTag("message", FormRowDescriptorTypeTextView);
        message->setRequired(true);
        message->setPlaceholder("Your message");
        required->addFormRow(message);
        auto optional = FormSectionDescriptor::formSectionWithTitle("Optional");
        form->addFormSection(optional);
        optional->addFormRow(
            FormRowDescriptor::formRowDescriptorWithTag("copy", FormRowDescriptorTypeBooleanSwitch, "Copy"));
        optional->addFormRow(
            FormRowDescriptor::formRowDescriptorWithTag("picture", FormRowDescriptorTypeImage, "Picture"));
        auto button = FormRowDescriptor::formRowDescriptorWithTag("button", FormRowDescriptorTypeButton, "Send");
        // The action captures this, so it may only run while the form lives; the fixture holds the
        // form in a shared_ptr for the whole test.
        button->setAction([this](FormRowDescriptor&) { ++sends; });
        // A section with no title holds the button on its own.
        auto last = FormSectionDescriptor::formSectionWithTitle();
        form->addFormSection(last);
        last->addFormRow(button);
        setForm(form);
    }
};

class FormBuilderTests : public testing_support::DeviceFixture {
protected:
    // A member initializer, so each test gets its own newly built form before SetUp runs.
    std::shared_ptr<ContactForm> form = std::make_shared<ContactForm>();
    std::shared_ptr<UIWindow> window;

    void SetUp() override
    {
        DeviceFixture::SetUp();
        // The form becomes the key window's root, which is what Snapshot::renderKeyWindow draws
        // and what the host commands below act on.
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        window->setRootViewController(form);
        window->makeKeyAndVisible();
    }

    // Tags come in the order the form reports its errors; the first test expects "email" before
    // "message", the order of the rows.
    std::vector<std::string> failingTags() const
    {
        std::vector<std::string> tags;
        for (auto& error : form->formValidationErrors())
            tags.push_back(error.row->tag());
        return tags;
    }

    // A line counts as run when the shared failure count did not grow. Stderr is captured and
    // dropped so a refused command's message stays out of the test output.
    static bool run(const std::string& line)
    {
        auto& commands = platform::HostCommands::shared();
        size_t before = commands.failureCount();
        testing::internal::CaptureStderr();
        commands.run(line);
        testing::internal::GetCapturedStderr();
        return commands.failureCount() == before;
    }
};

TEST_F(FormBuilderTests, RequiredRowsAndPatternsFailUntilTheWholeValueFits)
{
    // Before any typing both required rows fail, in row order.
    EXPECT_EQ(failingTags(), (std::vector<std::string> { "email", "message" })) << "an untouched form";

    // The pattern must cover the whole value, not just a part of it.
    form->enterText("email", "me@example.org and more");
    form->enterText("message", "Hello");
    // With the message filled, only the email row fails, and it fails on its pattern rather than
    // for being empty.
    auto errors = form->formValidationErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].row->tag(), "email");
    EXPECT_EQ(errors[0].message, "no address");

    form->enterText("email", "me@example.org");
    EXPECT_TRUE(failingTags().empty());
    // Typing nothing empties the row again.
    form->enterText("message", "");
    EXPECT_EQ(failingTags(), (std::vector<std::string> { "message" }));
    // An emptied text row reads back as null, not as an empty string.
    EXPECT_TRUE(form->formValues().at("message").isNull());
}

TEST_F(FormBuilderTests, ASwitchIsNullUntilTouchedAndFollowsEachFlip)
{
    // An untouched switch is null rather than false. After two flips it is false but no longer
    // null.
    EXPECT_TRUE(form->formValues().at("copy").isNull());
    EXPECT_TRUE(form->toggleSwitch("copy"));
    EXPECT_TRUE(form->formValues().at("copy").value.boolValue());
    EXPECT_TRUE(form->toggleSwitch("copy"));
    EXPECT_FALSE(form->formValues().at("copy").isNull());
    EXPECT_FALSE(form->formValues().at("copy").value.boolValue());
    // toggleSwitch returns false for a row of any other type and leaves it alone.
    EXPECT_FALSE(form->toggleSwitch("email")) << "not a switch";
}

TEST_F(FormBuilderTests, AnImageRowTakesAPhotoOfTheLibraryAndKeepsItsBytes)
{
    // The picture is 640 by 480 pixels with a @2x name, so the image is 320 by 240 points, as the
    // checks below expect.
    writeFile(std::string(UIImagePickerController::photoLibraryPath) + "/IMG_0001@2x.PNG",
        testing_support::pngOfSize(640, 480, 100));
    writeFile(std::string(UIImagePickerController::photoLibraryPath) + "/notes.txt", "no picture");
    // Only the picture is listed; the text file in the same folder is left out.
    EXPECT_EQ(UIImagePickerController::photoNames(), (std::vector<std::string> { "IMG_0001@2x.PNG" }));

    // A name that is not a listed picture, and one that climbs out of the library with "..", are
    // both refused.
    EXPECT_FALSE(form->choosePhoto("picture", "notes.txt"));
    EXPECT_FALSE(form->choosePhoto("picture", "../IMG_0001@2x.PNG"));
    EXPECT_EQ(form->presentedViewController(), nullptr) << "a failed choice closes the picker";

    ASSERT_TRUE(form->choosePhoto("picture", "IMG_0001@2x.PNG"));
    EXPECT_EQ(form->presentedViewController(), nullptr);
    auto image = form->formValues().at("picture").image;
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 320);
    EXPECT_EQ(image->size().height, 240);
    // The kept bytes must equal the written file's bytes exactly.
    EXPECT_EQ(UIImagePNGRepresentation(*image), testing_support::pngOfSize(640, 480, 100));
}

// A picture file of `size` bytes that begins as a PNG; the rest is a hole, so a large one costs nothing.
void writeSparsePicture(const std::filesystem::path& path, size_t size)
{
    // Parent folders are made first, so a case can write into a library that does not exist yet.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << testing_support::pngOfSize(1200, 2600);
    // The file is grown past the PNG's own bytes. The added length is never written, so a
    // hole-supporting file system stores nothing for it. A size below the PNG's length would cut
    // the file short instead.
    std::filesystem::resize_file(path, size);
}

// One picture case: its test name, how it lays out shot.png, and the text that must appear in the
// refusal reason.
struct PictureCase {
    const char* name;
    // Lays out "/var/mobile/Media/DCIM/100APPLE/shot.png" somehow; `outside` is a folder beside the device.
    std::function<void(const std::filesystem::path& library, const std::filesystem::path& outside)> layOut;
    const char* refusal; // null: the picture is taken
};

// Combines the form fixture with a PictureCase parameter, so every case starts from a newly shown
// form.
class PictureSource : public FormBuilderTests, public testing::WithParamInterface<PictureCase> { };

TEST_P(PictureSource, IsARegularFileOfTheLibraryReachedThroughNoLinkAndWithinTheLimit)
{
    // photoLibraryPath is absolute, and appending an absolute path with / would replace root().
    // substr(1) drops the leading '/' so the library lands inside the device root.
    auto library = root() / std::string(UIImagePickerController::photoLibraryPath).substr(1);
    // A sibling of the device root: a root of /tmp/dev gives /tmp/dev-outside, which is outside
    // the device tree.
    auto outside = root().parent_path() / (root().filename().string() + "-outside");
    // Cleared first so files left by an earlier case cannot change this one.
    std::filesystem::remove_all(outside);
    std::filesystem::create_directories(outside);
    // The outside secret.png is what the link cases point at; it is a readable PNG, so only the
    // refusal can keep it out of the form.
    writeSparsePicture(outside / "secret.png", 4096);
    GetParam().layOut(library, outside);

    std::string why;
    // The refusal reason is written into why, and it is also printed when an accepted case
    // unexpectedly fails.
    bool taken = form->choosePhoto("picture", "shot.png", &why);
    // Removed before the checks, so the early return for an accepted picture still cleans up.
    std::filesystem::remove_all(outside);
    if (!GetParam().refusal) {
        EXPECT_TRUE(taken) << why;
        EXPECT_TRUE(form->formValues().at("picture").image);
        return;
    }
    EXPECT_FALSE(taken);
    EXPECT_FALSE(form->formValues().at("picture").image) << "nothing from outside reaches the form";
    // Only a substring of the reason is required, so its wording around the match may change.
    EXPECT_NE(why.find(GetParam().refusal), std::string::npos) << why;
    EXPECT_EQ(form->presentedViewController(), nullptr) << "the picker closed";
}

INSTANTIATE_TEST_SUITE_P(Files, PictureSource,
    testing::Values(PictureCase { "RegularFile",
                        [](auto& library, auto&) { writeSparsePicture(library / "shot.png", 4096); }, nullptr },
        PictureCase { "AtTheLimit",
            [](auto& library, auto&) {
                // A file of exactly maximumPictureBytes is taken: the limit is inclusive.
                writeSparsePicture(library / "shot.png", UIImagePickerController::maximumPictureBytes);
            },
            nullptr },
        PictureCase { "OneByteOverTheLimit",
            [](auto& library, auto&) {
                // One byte over gives a reason in exact bytes: 16777217 against 16777216, which is
                // 16 << 20. The 300 << 20 case instead reads "300.0 MB" against "16.0 MB".
                writeSparsePicture(library / "shot.png", UIImagePickerController::maximumPictureBytes + 1);
            },
            "is 16777217 bytes, more than the 16777216 bytes allowed" },
        PictureCase { "ThreeHundredMegabytes",
            [](auto& library, auto&) { writeSparsePicture(library / "shot.png", size_t(300) << 20); },
            "is 300.0 MB, more than the 16.0 MB allowed" },
        PictureCase { "LinkToAFileOutsideTheDevice",
            [](auto& library, auto& outside) {
                std::filesystem::create_directories(library);
                // A link inside the library pointing outside the device is refused as a link.
                std::filesystem::create_symlink(outside / "secret.png", library / "shot.png");
            },
            "shot.png is a symbolic link" },
        PictureCase { "LinkToAPictureOfTheLibrary",
            [](auto& library, auto&) {
                writeSparsePicture(library / "real.png", 4096);
                // A relative link to a real picture in the same folder is refused all the same;
                // any link is.
                std::filesystem::create_symlink("real.png", library / "shot.png");
            },
            "shot.png is a symbolic link" },
        PictureCase { "LibraryFolderIsALink",
            [](auto& library, auto& outside) {
                // The copy means that following the folder link would find a real shot.png
                // outside.
                std::filesystem::copy_file(outside / "secret.png", outside / "shot.png");
                std::filesystem::create_directories(library.parent_path());
                // Here the library folder itself is the link, and the reason names the folder by
                // its device path.
                std::filesystem::create_symlink(outside, library);
            },
            "/var/mobile/Media/DCIM/100APPLE is a symbolic link" },
        PictureCase { "Folder", [](auto& library, auto&) { std::filesystem::create_directories(library / "shot.png"); },
            "is not a regular file" },
        PictureCase { "Fifo",
            [](auto& library, auto&) {
                // The folder must exist before mkfifo, which puts a named pipe where the picture
                // would be; it is refused as not a regular file.
                std::filesystem::create_directories(library);
                ::mkfifo((library / "shot.png").c_str(), 0600);
            },
            "is not a regular file" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormBuilderTests, ThePickerListsNoLinksAndExplainsAPictureItRefuses)
{
    const std::string library = UIImagePickerController::photoLibraryPath;
    // This is 40 << 20 bytes, 41943040, which is over the limit; it is still listed, but it is
    // refused when chosen.
    writeSparsePicture(root() / library.substr(1) / "big.png", size_t(40) << 20);
    writeFile(library + "/small.png", testing_support::pngOfSize(100, 100));
    // The relative link to small.png is left out of photoNames, while big.png is listed despite
    // its size.
    std::filesystem::create_symlink("small.png", root() / library.substr(1) / "link.png");
    EXPECT_EQ(UIImagePickerController::photoNames(), (std::vector<std::string> { "big.png", "small.png" }));

    // A finger on the refused picture's row: the picker says why and stays open.
    ASSERT_TRUE(form->tapRow("picture"));
    auto picker = std::dynamic_pointer_cast<UIImagePickerController>(form->presentedViewController());
    ASSERT_TRUE(picker);
    auto list = picker->topViewController();
    // The list's table is the first subview of its view.
    auto table = std::dynamic_pointer_cast<UITableView>(list->view()->subviews().front());
    ASSERT_TRUE(table);
    table->reloadData();
    // Row 0 of section 0 is big.png, the first of the listed names.
    ASSERT_TRUE(table->tapRowAtIndexPath({ 0, 0 }));
    auto alert = std::dynamic_pointer_cast<UIAlertController>(picker->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), library + "/big.png is 40.0 MB, more than the 16.0 MB allowed.");
    // The alert's first action dismisses it. The picker is then cancelled by hand, because a
    // refusal leaves it open.
    EXPECT_TRUE(alert->chooseActionAtIndex(0));
    picker->cancel();

    // The terminal's command says the same.
    testing::internal::CaptureStderr();
    platform::HostCommands::shared().run("pick picture big.png");
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("big.png is 40.0 MB, more than the 16.0 MB allowed"), std::string::npos) << said;
    // A refused pick leaves the image row empty.
    EXPECT_FALSE(form->formValues().at("picture").image);
}

TEST_F(FormBuilderTests, TheTerminalFillsAndSendsTheFormOnScreen)
{
    writeFile(
        std::string(UIImagePickerController::photoLibraryPath) + "/shot.png", testing_support::pngOfSize(100, 100));
    EXPECT_TRUE(run("field email me@example.org"));
    // The terminal spells a newline as backslash-n; the check of the message value below expects a
    // real newline in the field.
    EXPECT_TRUE(run("field message Two lines\\nof text"));
    EXPECT_TRUE(run("toggle copy"));
    EXPECT_TRUE(run("pick picture shot.png"));
    EXPECT_TRUE(run("send"));

    auto values = form->formValues();
    EXPECT_EQ(values.at("email").value.stringValue(), "me@example.org");
    EXPECT_EQ(values.at("message").value.stringValue(), "Two lines\nof text");
    EXPECT_TRUE(values.at("copy").value.boolValue());
    EXPECT_TRUE(values.at("picture").image);
    EXPECT_EQ(form->sends, 1);

    // Each of these is refused: an unknown tag, a toggle of a non-switch row, a picture not in the
    // library, and "field" with no arguments. Sends stays 1, so none of them tapped the button.
    EXPECT_FALSE(run("field nothing x"));
    EXPECT_FALSE(run("toggle email"));
    EXPECT_FALSE(run("pick picture missing.png"));
    EXPECT_FALSE(run("field"));
    EXPECT_EQ(form->sends, 1);

    // The rendered key window must show the typed address and the flipped switch as "(on)".
    std::string screen = platform::Snapshot::renderKeyWindow();
    EXPECT_NE(screen.find("me@example.org"), std::string::npos) << screen;
    EXPECT_NE(screen.find("(on)"), std::string::npos) << screen;
}

// "form" lists a switch as its row shows it: off before it was touched, on after a flip.
TEST_F(FormBuilderTests, TheListingShowsASwitchAsItsRowDoes)
{
    // Captures what the "form" command prints on stdout.
    auto listing = [] {
        testing::internal::CaptureStdout();
        platform::HostCommands::shared().run("form");
        return testing::internal::GetCapturedStdout();
    };
    std::string before = listing();
    // Each listed row reads "tag (type): value", with ", required" added for required rows and
    // "(empty)" for rows with no value.
    EXPECT_NE(before.find("copy (" + std::string(FormRowDescriptorTypeBooleanSwitch) + "): (off)"), std::string::npos)
        << before;
    EXPECT_NE(
        before.find("email (" + std::string(FormRowDescriptorTypeEmail) + ", required): (empty)"), std::string::npos)
        << before;
    // The rendered switch row also reads "(off)" before any flip, matching the listing.
    EXPECT_NE(platform::Snapshot::renderKeyWindow().find("(off)"), std::string::npos);
    EXPECT_TRUE(run("toggle copy"));
    std::string after = listing();
    EXPECT_NE(after.find("copy (" + std::string(FormRowDescriptorTypeBooleanSwitch) + "): (on)"), std::string::npos)
        << after;
}

TEST_F(FormBuilderTests, BannerButtonRunsItsActionAndTheBannerGoesAfterItsDuration)
{
    int opened = 0;
    BannerNotificationView::Content content;
    content.title = "News";
    content.subtitle = "Version 3";
    content.type = BannerNotificationType(7);
    content.duration = 7;
    content.buttonTitle = "Open";
    content.buttonCallback = [&] { ++opened; };
    auto banner = BannerNotificationView::showNotificationInViewController(form, content);
    // The snapshot expects this type shown as "(message)", with the button title in brackets after
    // the text.
    EXPECT_EQ(banner->snapshotText(), "(message) News: Version 3 [Open]");
    // With a duration of 7 the banner is still up at 6.9 seconds and gone by 7.1.
    runFor(6.9);
    EXPECT_TRUE(banner->isShown());
    runFor(0.2);
    EXPECT_FALSE(banner->isShown());

    banner = BannerNotificationView::showNotificationInViewController(form, content);
    // The "banner" command taps the shown banner's button: the callback runs once and the banner
    // goes away.
    EXPECT_TRUE(run("banner"));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(banner->isShown());

    content.buttonTitle.clear();
    banner = BannerNotificationView::showNotificationInViewController(form, content);
    // With an empty button title there is no button to tap.
    EXPECT_FALSE(banner->tapButton()) << "no button title, no button";
    EXPECT_EQ(opened, 1);
}

// A banner at the top slides in over the screen's top edge: it covers the first lines below the status
// bar, wherever the screen's views end.
TEST_F(FormBuilderTests, ABannerAtTheTopLiesOverTheTopOfTheScreen)
{
    auto banner = BannerNotificationView::showNotificationInViewController(
        form, BannerNotificationType::Success, "Send Feedback", "Thank you!", 10, true);
    std::string screen = platform::Snapshot::renderKeyWindow();
    auto at = screen.find("(success) Send Feedback: Thank you!");
    ASSERT_NE(at, std::string::npos) << screen;
    // The box's top edge and the status bar come before it.
    EXPECT_EQ(std::count(screen.begin(), screen.begin() + long(at), '\n'), 2) << screen;
    banner->removeFromSuperview();
}

TEST_F(FormBuilderTests, ALongBannerWrapsAtTheScreensWidthAndKeepsItsButtonWhole)
{
    BannerNotificationView::Content content;
    content.title = "Tamsio 2.5";
    content.subtitle = "is out, with a chart of the whole year and a history of it";
    content.type = BannerNotificationType::Success;
    content.duration = 10;
    content.buttonTitle = "Read More";
    auto banner = BannerNotificationView::showNotificationInViewController(form, content);
    std::string screen = platform::Snapshot::renderKeyWindow();
    // The first line breaks after "whole" and is padded to the box's right edge. The check on "…"
    // below shows nothing is cut short.
    EXPECT_NE(screen.find("| (success) Tamsio 2.5: is out, with a chart of the whole  |"), std::string::npos) << screen;
    EXPECT_NE(screen.find("| year and a history of it [Read More] "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("…"), std::string::npos) << screen;
    banner->removeFromSuperview();

    // A button that does not fit after the text goes below it, whole.
    content.subtitle = "is out, with a chart of the whole year and a history that keeps every day of it";
    BannerNotificationView::showNotificationInViewController(form, content);
    screen = platform::Snapshot::renderKeyWindow();
    EXPECT_NE(screen.find("| year and a history that keeps every day of it "), std::string::npos) << screen;
    // When the button does not fit after the last line of text, it moves whole onto a line of its
    // own.
    EXPECT_NE(screen.find("| [Read More] "), std::string::npos) << screen;
}

TEST_F(FormBuilderTests, HudShowsProgressOverItsViewUntilHidden)
{
    auto hud = std::make_shared<ProgressHUD>(std::make_shared<ProgressViewRing>());
    hud->setStatus("Sending");
    form->view()->addSubview(hud);
    hud->show(true);
    hud->setProgress(0.4, true);
    // Progress 0.4 is shown as 40%, next to the status text.
    EXPECT_EQ(hud->snapshotText(), "(HUD 40% Sending)");
    hud->setProgress(7, true);
    // A progress above 1 is clamped to 1.
    EXPECT_EQ(hud->progress(), 1);
    hud->hide(true);
    // Hiding takes the HUD out of its superview.
    EXPECT_EQ(hud->superview(), nullptr);
}

TEST_F(FormBuilderTests, KeyFrameAnimationsAreFoundByKeyAndKind)
{
    auto shake = CAKeyframeAnimation::animationWithKeyPath("position.x");
    shake->setValues({ 0, 20, -20, 10, 0 });
    form->view()->layer()->addAnimation(shake, "shake");
    EXPECT_EQ(form->view()->layer()->animationForKey<CAKeyframeAnimation>("shake"), shake);
    // The untyped lookup returns only basic animations, so the keyframe animation under "shake"
    // gives null there.
    EXPECT_EQ(form->view()->layer()->animationForKey("shake"), nullptr) << "not a basic animation";
}

}
