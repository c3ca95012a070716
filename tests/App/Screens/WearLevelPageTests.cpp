// The wear-level page in the app's window: what it shows for a battery, how it sizes itself per
// device and orientation, when it reads the battery again and where its tap leads.

#include "App/Shell/ShellFixture.h"

#include "Screens/WearLevelViewController.h"

#include <SettingsFile.h>

#include <Analytics/AnalyticsKit.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSNotificationCenter.h>
#include <Screen/SnapshotJson.h>
#include <UIKit/AnimationRecorder.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIWindow.h>

#include <gtest/gtest.h>
#include <set>

using platform::Value;

namespace {

class WearLevelPage : public testing_support::ShellFixture {
protected:
    // Shows the app with the wear-level page, laid out as the screen draws it.
    std::shared_ptr<WearLevelViewController> showPage()
    {
        // Launches the window before asking the container for the page, switches to the wear-level
        // page without animation, then runs one layout pass so the constraints and label texts are
        // settled before any test reads them.
        launchWindow();
        container()->goToPage(BatteryPageWearLevel, false);
        layOut();
        return page();
    }

    std::shared_ptr<WearLevelViewController> page() const
    {
        // Takes the navigation controller at the wear-level index of the container and casts its
        // top controller; dynamic_pointer_cast yields null if that top controller is of another
        // type.
        return std::dynamic_pointer_cast<WearLevelViewController>(
            container()->viewControllerAtIndex(BatteryPageWearLevel)->topViewController());
    }

    // Forces an immediate layout of the key window, which is how tests make changed constraints
    // and texts visible without running the run loop.
    void layOut() { UIApplication::sharedApplication().keyWindow()->layoutIfNeeded(); }

    // A battery whose health is exactly `maxCapacity` / `designCapacity` × 100.
    void setHealth(int maxCapacity, int designCapacity)
    {
        // The health is the quotient of these two registry values, so 1900 and 2000 give 95 and
        // 1790 and 2000 give 89.5; both keys are written every time, so no earlier reading leaks
        // into the next.
        changeRegistry("AppleRawMaxCapacity", Value(maxCapacity));
        changeRegistry("DesignCapacity", Value(designCapacity));
    }

    // Reads through the main bundle, so the expectations follow whatever strings are installed at
    // that moment, including those swapped in by useStrings.
    std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, ""); }

    // Replaces the English strings of the app's bundle with these.
    void useStrings(const std::string& strings)
    {
        // Reinstalls the bundle at the app's path with a fixed info dictionary and the given
        // strings text; lookups made after this call see the new strings.
        installMainBundle(testing_support::kAppBundlePath,
            Value(platform::Dictionary {
                { "CFBundleIdentifier", "com.kelvanoria.Tamsio" }, { "CFBundleShortVersionString", "2.4.1" } }),
            strings);
    }
};

// One row of the description table: a capacity pair, the string key the page should pick for it
// and, optionally, the fully formatted text.
struct DescriptionCase {
    const char* name;
    int maxCapacity;
    int designCapacity;
    const char* key;
    const char* filled; // the description with its numbers filled in, when it has any
};

// Runs the fixture once per DescriptionCase row.
class WearDescription : public WearLevelPage, public testing::WithParamInterface<DescriptionCase> { };

TEST_P(WearDescription, IsChosenByTheHealthAndEndsWithTheTapHint)
{
    // The health must be set before showPage, because the page reads the battery as it is shown.
    setHealth(GetParam().maxCapacity, GetParam().designCapacity);
    auto shown = showPage();
    // Rows whose text has no numbers leave filled null and expect the localized string unchanged.
    std::string description = GetParam().filled ? GetParam().filled : localized(GetParam().key);
    std::string hint = localized("TapHere");
    // The label holds the description, a newline, then the tap hint, all as one text.
    EXPECT_EQ(shown->descriptionLabel()->text(), description + "\n" + hint);

    auto& text = shown->descriptionLabel()->attributedText();
    ASSERT_TRUE(text);
    auto body = text->attributesAtIndex(0);
    auto tail = text->attributesAtIndex(text->length() - 1);
    ASSERT_TRUE(body.font && tail.font);
    EXPECT_EQ(body.font->fontName(), "HelveticaNeue-Light");
    EXPECT_EQ(tail.font->fontName(), "HelveticaNeue-Medium");
    // description.size() + 1 skips the description and the newline, which lands on the hint's
    // first character; this holds as long as the texts are single-byte characters, as these are.
    EXPECT_EQ(text->attributesAtIndex(description.size() + 1).font->fontName(), "HelveticaNeue-Medium")
        << "the hint is bold from its first character";
    // The light body and the medium hint differ in weight only, never in size.
    EXPECT_EQ(body.font->pointSize(), tail.font->pointSize());
    EXPECT_EQ(body.foregroundColor, UIColor::whiteColor());
}

// The bands meet at their bounds: 9501/10000 is 95.01 and takes the first description, while
// 1900/2000 is exactly 95 and already takes the second. Likewise 90, 80 and 70 each fall into the
// next band down. Zero and 0/0 both take the last. In the filled rows, 1900/2000 leaves a wear of
// 5, which is shown as "5%" and as "5.0%".
INSTANTIATE_TEST_SUITE_P(Health, WearDescription,
    testing::Values(DescriptionCase { "Health95", 1900, 2000, "BatteryWearLevelDescription2",
                        "Your battery holds 5% less than when it was new. A wear of 5.0% is normal after a year of "
                        "daily use." },
        DescriptionCase { "Health95point01", 9501, 10000, "BatteryWearLevelDescription1", nullptr },
        DescriptionCase { "Health90", 1800, 2000, "BatteryWearLevelDescription3",
            "Your battery has lost 10% of its capacity. With 10.0% wear it still lasts a normal day, but not as "
            "long as it used to." },
        DescriptionCase { "Health80", 1600, 2000, "BatteryWearLevelDescription4", nullptr },
        DescriptionCase { "Health70", 1400, 2000, "BatteryWearLevelDescription5", nullptr },
        DescriptionCase { "Health0", 0, 2000, "BatteryWearLevelDescription5", nullptr },
        // Neither capacity: a health of 0/0 reads as the lowest.
        DescriptionCase { "NoCapacities", 0, 0, "BatteryWearLevelDescription5", nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WearLevelPage, TheWearIsShownWithoutDecimalsBeforeTheWord)
{
    // 876/1000 is a health of 87.6 and a wear of 12.4, which the label shows as "12%".
    setHealth(876, 1000);
    auto shown = showPage();
    EXPECT_EQ(shown->wearLabel()->text(), "12% Wear Level");
    auto& text = *shown->wearLabel()->attributedText();
    EXPECT_EQ(text.attributesAtIndex(0).font->fontName(), "HelveticaNeue-Medium");
    // Index 4 is the "W" after "12% ", so the number and the word carry different fonts.
    EXPECT_EQ(text.attributesAtIndex(4).font->fontName(), "HelveticaNeue-Light") << "the word in the light font";

    // A full-charge capacity above the design one, 2800 against 2716, would exceed 100; the health
    // stops at 100 and the wear at 0%.
    setHealth(2800, 2716);
    shown->refreshData();
    EXPECT_EQ(shown->health(), 100);
    EXPECT_EQ(shown->wearLabel()->text(), "0% Wear Level");
}

TEST_F(WearLevelPage, AHealthOfNothingDrawsASliverOfRing)
{
    setHealth(0, 2000);
    auto shown = showPage();
    EXPECT_EQ(shown->health(), 0);
    // The ring is given 1.0 rather than 0 for a zero health, so a sliver stays visible.
    EXPECT_EQ(shown->progressView()->value(), 1.0);
    EXPECT_EQ(shown->wearLabel()->text(), "100% Wear Level");

    // Neither a design nor a full-charge capacity: a health of 0/0 is drawn as 0, with no wear figure.
    setHealth(0, 0);
    shown->refreshData();
    EXPECT_EQ(shown->health(), 0);
    EXPECT_EQ(shown->progressView()->value(), 1.0);
    // For 0/0 the wear figure is replaced by an en dash, while the verdict is the lowest one.
    EXPECT_EQ(shown->wearLabel()->text(), "\u2013 Wear Level");
    EXPECT_EQ(shown->ringLabel()->text(), "YOUR BATTERY IS HEAVILY WORN. CONSIDER REPLACING IT.");
    // A floating-point 0/0 yields NaN; the check makes sure no such text reaches the rendered
    // screen.
    EXPECT_EQ(snapshot().find("nan"), std::string::npos) << snapshot();

    setHealth(1500, 2000);
    shown->refreshData();
    EXPECT_EQ(shown->progressView()->value(), 75.0);
    EXPECT_EQ(shown->wearLabel()->text(), "25% Wear Level");
    auto animations = platform::AnimationRecorder::shared().records();
    ASSERT_FALSE(animations.empty());
    // Only the last recorded animation is checked, the one made by this refresh.
    EXPECT_EQ(animations.back().duration, 0.25) << "the ring moves to its value in a quarter second";
}

TEST_F(WearLevelPage, TheRingShowsTheVerdictInCapitalsAndFillsToTheHealth)
{
    setHealth(1790, 2000);
    auto shown = showPage();
    EXPECT_EQ(shown->ringLabel()->text(), "YOUR BATTERY SHOWS NOTICEABLE WEAR.");
    EXPECT_EQ(shown->ringLabel()->superview(), shown->progressView().get());
    auto ring = shown->progressView();
    // Unlike the wear label, the ring takes the unrounded health: 1790/2000 gives exactly 89.5.
    EXPECT_DOUBLE_EQ(ring->value(), 89.5);
    EXPECT_EQ(ring->maxValue(), 100);
    // progressAngle 100 with a maxValue of 100 makes the whole circle the scale, which starts from
    // a rotation of 50.
    EXPECT_EQ(ring->progressAngle(), 100) << "the whole circle";
    EXPECT_EQ(ring->progressRotationAngle(), 50) << "starting half a turn round";
    EXPECT_FALSE(ring->showValueString());
    // The stack holds, from top to bottom, the ring, the wear figure and the description.
    EXPECT_EQ(shown->stackView()->arrangedSubviews(),
        (std::vector<std::shared_ptr<UIView>> { ring, shown->wearLabel(), shown->descriptionLabel() }));
    // The description button is the page view's last subview, so it takes the taps made over the
    // stack.
    EXPECT_EQ(shown->view()->subviews().back(), shown->descriptionButton()) << "the button lies over the stack";
}

// One device shape and the line width and font sizes the ring and wear label should take on it.
struct DeviceCase {
    const char* name;
    const char* idiom; // nullptr: the device does not answer the idiom question
    int width;
    int height;
    double lineWidth;
    double ringFont;
    double numberFont;
    double wordFont;
};

// Runs the fixture once per DeviceCase row.
class RingAppearance : public WearLevelPage, public testing::WithParamInterface<DeviceCase> { };

TEST_P(RingAppearance, FollowsTheScreenSizeAndIdiom)
{
    // Screen size goes through the device settings; the idiom is then edited straight in the
    // device plist, so that it can also be left out entirely.
    setDeviceSettings(
        Value(platform::Dictionary { { "screenWidth", GetParam().width }, { "screenHeight", GetParam().height } }));
    // value_or starts from an empty dictionary when the plist cannot be read.
    auto device = platform::readDictionary("/.device/device.plist").value_or(Value(platform::Dictionary {}));
    if (GetParam().idiom)
        device.set("idiom", Value(GetParam().idiom));
    else
        device.remove("idiom");
    writePlist("/.device/device.plist", device);
    auto shown = showPage();
    EXPECT_EQ(shown->progressView()->progressLineWidth(), GetParam().lineWidth);
    EXPECT_EQ(shown->progressView()->emptyLineWidth(), GetParam().lineWidth);
    // The verdict inside the ring uses the medium font at the row's size.
    EXPECT_EQ(shown->ringLabel()->font(), UIFont::fontWithName("HelveticaNeue-Medium", GetParam().ringFont));
    auto& wear = *shown->wearLabel()->attributedText();
    // The first attributed character is the number and the last is the word, so each of the two
    // sizes is checked.
    EXPECT_EQ(wear.attributesAtIndex(0).font->pointSize(), GetParam().numberFont);
    EXPECT_EQ(wear.attributesAtIndex(wear.length() - 1).font->pointSize(), GetParam().wordFont);
}

// Width decides the sizes within the phone idiom: 320 gives 10/34, 375 gives 13/38, 414 gives
// 15/40, and 390 already takes the tablet's ring values, 20/60, while keeping the phone's 30/20
// wear fonts. A device without an idiom is sized like a 375-wide phone.
INSTANTIATE_TEST_SUITE_P(Devices, RingAppearance,
    testing::Values(DeviceCase { "Phone480", "phone", 320, 480, 10, 34, 26, 16 },
        DeviceCase { "Phone568", "phone", 320, 568, 10, 34, 26, 16 },
        DeviceCase { "Phone667", "phone", 375, 667, 13, 38, 30, 20 },
        DeviceCase { "Phone812", "phone", 375, 812, 13, 38, 30, 20 },
        DeviceCase { "Phone736", "phone", 414, 736, 15, 40, 30, 20 },
        DeviceCase { "Phone896", "phone", 414, 896, 15, 40, 30, 20 },
        DeviceCase { "Phone844", "phone", 390, 844, 20, 60, 30, 20 },
        DeviceCase { "Tablet1024", "pad", 768, 1024, 20, 60, 36, 24 },
        DeviceCase { "Tablet1366", "pad", 1024, 1366, 20, 60, 36, 24 },
        DeviceCase { "NoIdiom667", nullptr, 375, 667, 13, 38, 30, 20 }),
    [](const auto& info) { return std::string(info.param.name); });

// A description of `length` letters in blocks of nine, and a hint of its own.
std::string descriptionStrings(size_t length)
{
    // Blocks of nine letters are joined by single spaces until the length is reached, so 130 ends
    // at 139 characters, 9 + 13 × 10, and 20 ends at 29.
    std::string text;
    while (text.size() < length)
        text += text.empty() ? "xxxxxxxxx" : " xxxxxxxxx";
    // Besides the description this also sets the hint and the wear word, so all three texts the
    // page reads come from this test.
    return "\"BatteryWearLevelDescription1\" = \"" + text
        + "\";\n\"TapHere\" = \"Tap here.\";\n\"BatteryWearLevel\" = \"Wear\";\n";
}

double descriptionSize(const WearLevelViewController& page)
{
    // The point size of the description's first character, which is the size the shrinking settled
    // on.
    return page.descriptionLabel()->attributedText()->attributesAtIndex(0).font->pointSize();
}

TEST_F(WearLevelPage, ADescriptionTooTallForEightyPointsShrinksFromNineteenEvenOnATablet)
{
    setDeviceSettings(
        Value(platform::Dictionary { { "idiom", "pad" }, { "screenWidth", 768 }, { "screenHeight", 1024 } }));
    // The stack lies 10 points inside the page's edges: 748 points take 62 letters a line at 24 points:
    // four lines of 28.8 points are too tall, while 23 points would fit in three; the next size tried
    // is still 19.
    useStrings(descriptionStrings(130));
    auto shown = showPage();
    // The stack's width is 748, the tablet's 768 less 10 points on each side.
    EXPECT_EQ(shown->stackView()->frame().width(), 748);
    EXPECT_EQ(descriptionSize(*shown), 19);

    useStrings(descriptionStrings(20));
    shown->refreshData();
    // The 29-character text fits in the label's height at 24 points, so no shrinking happens.
    EXPECT_EQ(descriptionSize(*shown), 24) << "a description that fits keeps the tablet's size";
}

TEST_F(WearLevelPage, ADescriptionThatFitsNowhereStopsAtTheSmallestSize)
{
    useStrings(descriptionStrings(5000));
    auto shown = showPage();
    // A 5000-character text fits at no size, and the size stops at kSmallestDescriptionFontSize
    // instead of going on shrinking.
    EXPECT_EQ(descriptionSize(*shown), WearLevelViewController::kSmallestDescriptionFontSize);
    // This confirms the label is still taller than 80 points at that size, so the stop comes from
    // the floor and not from the text fitting.
    EXPECT_GT(shown->descriptionLabel()->sizeThatFits({ shown->stackView()->frame().width(), 0 }).height, 80);
}

TEST_F(WearLevelPage, WithoutTheHintOrTheWordTheLabelsKeepTheirTexts)
{
    auto shown = showPage();
    std::string description = shown->descriptionLabel()->text();
    std::string wear = shown->wearLabel()->text();
    // Both strings are emptied after the first texts were drawn, and the next refresh leaves the
    // label texts as they were.
    useStrings("\"TapHere\" = \"\";\n\"BatteryWearLevel\" = \"\";\n");
    setHealth(1000, 2000);
    shown->refreshData();
    EXPECT_EQ(shown->descriptionLabel()->text(), description);
    EXPECT_EQ(shown->wearLabel()->text(), wear);
    // 1000/2000 moves the ring to 50 even though neither label changes.
    EXPECT_EQ(shown->progressView()->value(), 50) << "the ring still follows the reading";
}

TEST_F(WearLevelPage, PortraitLayoutOnAPhoneWithTheAdvertisingStrip)
{
    auto shown = showPage();
    auto page = shown->view();
    ASSERT_TRUE(shown->didSetUpConstraints());
    // In portrait only the two portrait ring constraints are active, while both landscape ones
    // remain installed but inactive.
    EXPECT_TRUE(shown->ringWidthPortraitConstraint()->isActive());
    EXPECT_TRUE(shown->ringHeightPortraitConstraint()->isActive());
    EXPECT_FALSE(shown->ringWidthLandscapeConstraint()->isActive());
    EXPECT_FALSE(shown->ringHeightLandscapeConstraint()->isActive());
    EXPECT_EQ(shown->ringWidthPortraitConstraint()->multiplier(), 0.7);
    // The ring's portrait width is 0.7 of the stack view's width, which on a 375-point page is
    // 262.5.
    EXPECT_EQ(shown->ringWidthPortraitConstraint()->secondItem(), shown->stackView().get());
    EXPECT_EQ(shown->ringHeightLandscapeConstraint()->multiplier(), 0.25);

    ASSERT_EQ(AdManager::sharedInstance()->bannerHeight(), 50);
    // With a 50-point banner the stack ends 60 points above the safe area, the strip plus a
    // 10-point margin.
    EXPECT_EQ(shown->stackBottomConstraint()->constant(), -60);
    EXPECT_EQ(shown->stackBottomConstraint()->secondItem(), &page->safeAreaLayoutGuide());
    // 603 points under the bar: (603 - 80 - 30 - 0.7 × 375 - 44 - 10) / 3 + 20.
    ASSERT_EQ(page->frame().height(), 603);
    // This works out to 176.5 / 3 + 20, about 78.83 points.
    EXPECT_DOUBLE_EQ(shown->stackTopConstraint()->constant(), (603 - 80 - 30 - 262.5 - 44 - 10) / 3 + 20);
    // The gradient covers the whole page, 375 × 603.
    EXPECT_EQ(shown->gradientLayer()->frame(), CGRectMake(0, 0, 375, 603));
}

TEST_F(WearLevelPage, LandscapeTakesTheSmallerRingAndRaisesTheStack)
{
    auto shown = showPage();
    auto page = shown->view();
    // Insets are top, left, bottom, right, so the landscape page has 44 points at each side and 21
    // at the bottom.
    page->setSafeAreaInsets({ 0, 44, 21, 44 });
    // Turning the device alone does not lay out again; setNeedsLayout followed by layOut applies
    // the new orientation.
    platform::turnDevice(UIDeviceOrientation::LandscapeLeft);
    page->setNeedsLayout();
    layOut();
    EXPECT_TRUE(shown->ringWidthLandscapeConstraint()->isActive());
    EXPECT_TRUE(shown->ringHeightLandscapeConstraint()->isActive());
    EXPECT_FALSE(shown->ringWidthPortraitConstraint()->isActive());
    double width = page->frame().width();
    double height = page->frame().height();
    // The estimate takes 0.2 of the width, the safe area's bottom counts, and the stack rises 20 points.
    EXPECT_DOUBLE_EQ(
        shown->stackTopConstraint()->constant(), (height - 21 - 80 - 30 - width * 0.2 - 44 - 10) / 3 + 20 - 20);

    // Turning back to portrait switches the active set back again, so the swap works both ways.
    platform::turnDevice(UIDeviceOrientation::Portrait);
    page->setNeedsLayout();
    layOut();
    EXPECT_TRUE(shown->ringWidthPortraitConstraint()->isActive());
    EXPECT_FALSE(shown->ringWidthLandscapeConstraint()->isActive());
}

TEST_F(WearLevelPage, ATabletInLandscapeTakesFourTenthsAndBeforeElevenTheSafeAreaDoesNotCount)
{
    // A system version below 11 with a tablet idiom and landscape orientation all come before
    // showPage, so the page is built under them.
    setDeviceSettings(Value(platform::Dictionary {
        { "idiom", "pad" }, { "screenWidth", 768 }, { "screenHeight", 1024 }, { "systemVersion", "10.3.3" } }));
    platform::turnDevice(UIDeviceOrientation::LandscapeRight);
    auto shown = showPage();
    auto page = shown->view();
    EXPECT_EQ(shown->ringWidthLandscapeConstraint()->multiplier(), 0.4);
    EXPECT_TRUE(shown->ringWidthLandscapeConstraint()->isActive());
    EXPECT_EQ(shown->stackBottomConstraint()->secondItem(), page.get()) << "no safe area before 11.0";
    // The tablet's strip is 90 points, so the stack ends at -100, 10 plus 90.
    EXPECT_EQ(shown->stackBottomConstraint()->constant(), -10 - 90) << "a tablet's strip is 90 points";
    // A 20-point bottom inset is set here, yet the expected value below does not subtract it,
    // because the safe area is ignored on this system version.
    page->setSafeAreaInsets({ 0, 0, 20, 0 });
    page->setNeedsLayout();
    layOut();
    double width = page->frame().width();
    double height = page->frame().height();
    // On the tablet the formula uses 0.4 of the width and subtracts 50 where the phone subtracted
    // 30.
    EXPECT_DOUBLE_EQ(shown->stackTopConstraint()->constant(), (height - 80 - 50 - width * 0.4 - 44 - 10) / 3 + 20 - 20);
}

TEST_F(WearLevelPage, WithoutAdvertisingTheStackEndsTenPointsAboveTheSafeArea)
{
    // Writing adDisabled to the settings file before launch leaves no strip, so the banner height
    // reads 0.
    writePlist(kSettingsFilePath, Value(platform::Dictionary { { "adDisabled", true } }));
    auto shown = showPage();
    EXPECT_EQ(AdManager::sharedInstance()->bannerHeight(), 0);
    EXPECT_EQ(shown->stackBottomConstraint()->constant(), -10);
}

TEST_F(WearLevelPage, APageBuiltWithoutAHostSeesTheAppWithAdvertisingOff)
{
    // lastView is set to the raw-data page so that the window opens on it instead of on the
    // wear-level page.
    defaults()->setInteger(BatteryPageRawData, "lastView");
    launchWindow();
    ASSERT_EQ(AdManager::sharedInstance()->bannerHeight(), 50);
    auto highlighted = menu()->selectedIndexPath();
    // The page is created directly and put in the drawer with its own navigation controller,
    // outside the page container.
    auto page = std::make_shared<WearLevelViewController>();
    drawer()->setCenterViewController(std::make_shared<UINavigationController>(page));
    layOut();
    ASSERT_TRUE(page->isViewLoaded());
    // Even though the banner is 50 points tall, a page outside the container keeps only the
    // 10-point margin.
    EXPECT_EQ(page->stackBottomConstraint()->constant(), -10) << "no room kept for a strip";
    EXPECT_EQ(menu()->selectedIndexPath(), highlighted) << "no menu to tell";
    page->descriptionTapped();
    // The tap has no container to switch, so the raw-data page stays shown.
    EXPECT_EQ(shownPage(), BatteryPageRawData) << "no container to turn";
}

TEST_F(WearLevelPage, AppearingDoesThePagesDutiesAndPaintsTheHealthColours)
{
    auto shown = showPage();
    auto manager = this->manager();
    // Appearing selects the menu's first row and stores 1 as the last view.
    EXPECT_EQ(menu()->selectedIndexPath(), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(defaults()->integerForKey("lastView"), 1);
    // The page, its navigation bar and the gradient take the manager's ratio colours, and the
    // darker of the two is the one used for the plain surfaces.
    EXPECT_EQ(shown->view()->backgroundColor(), manager->ratioColorDark());
    auto bar = shown->navigationController()->navigationBar();
    EXPECT_EQ(bar->barTintColor(), manager->ratioColorDark());
    EXPECT_EQ(shown->gradientLayer()->colors(),
        (std::vector<CGColorRef> { manager->ratioColor()->CGColor(), manager->ratioColorDark()->CGColor() }));
    // The gradient is the first sublayer, so it is drawn beneath every other layer.
    EXPECT_EQ(shown->view()->layer()->sublayers().front(), shown->gradientLayer()) << "behind everything";
    EXPECT_EQ(shown->gradientLayer()->opacity(), 1);
    // The fade is stored under this key even though it animates opacity; it lasts 0.5 seconds and
    // holds its end state.
    auto fade = shown->gradientLayer()->animationForKey("kCATransitionPush");
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->keyPath(), "opacity");
    EXPECT_EQ(fade->duration(), 0.5);
    EXPECT_EQ(fade->fillMode(), kCAFillModeForwards);

    auto events = AnalyticsKit::recordedEvents();
    // The search runs from the end, so it finds the latest matching event and not one left by an
    // earlier appearance.
    auto selected = std::find_if(events.rbegin(), events.rend(),
        [](auto& event) { return event.name == "select_content" && event.parameters.at("item_name") == "Wear Level"; });
    ASSERT_NE(selected, events.rend());
    EXPECT_EQ(selected->parameters.at("item_id"), "id-SelectContent-Wear Level");
    EXPECT_EQ(selected->parameters.at("content_type"), "ViewController");
}

TEST_F(WearLevelPage, ReadsTheBatteryOnTheRefreshButtonAndOnAnnouncementsOnlyWhileShown)
{
    auto shown = showPage();
    auto refresh = shown->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(refresh && refresh->systemItem());
    EXPECT_EQ(*refresh->systemItem(), UIBarButtonSystemItem::Refresh);
    setHealth(1500, 2000);
    // The refresh button reads the battery again: 1500/2000 becomes "25% Wear Level".
    EXPECT_TRUE(refresh->tap());
    EXPECT_EQ(shown->wearLabel()->text(), "25% Wear Level");

    setHealth(1600, 2000);
    // The notification redraws during postNotificationName itself, with no run-loop turn needed.
    NSNotificationCenter::defaultCenter().postNotificationName(BatteryDataRefreshedNotification);
    EXPECT_EQ(shown->wearLabel()->text(), "20% Wear Level") << "redrawn at once, on the posting thread";

    container()->goToPage(BatteryPageRuntime, false);
    // After moving to another page the controller no longer counts as appearing, and a
    // notification posted then is ignored.
    ASSERT_FALSE(shown->isAppearing());
    setHealth(1700, 2000);
    NSNotificationCenter::defaultCenter().postNotificationName(BatteryDataRefreshedNotification);
    EXPECT_EQ(shown->wearLabel()->text(), "20% Wear Level") << "a hidden page does not read";

    // The observer count is taken while hidden, and two returns must add exactly one observer,
    // never one per appearance.
    size_t before = NSNotificationCenter::defaultCenter().observerCount(BatteryDataRefreshedNotification);
    container()->goToPage(BatteryPageWearLevel, false);
    container()->goToPage(BatteryPageRuntime, false);
    container()->goToPage(BatteryPageWearLevel, false);
    EXPECT_EQ(NSNotificationCenter::defaultCenter().observerCount(BatteryDataRefreshedNotification), before + 1)
        << "one registration however often the page comes back";
    // Returning reads 1700/2000, a health of 85 and a wear of 15.
    EXPECT_EQ(shown->wearLabel()->text(), "15% Wear Level") << "coming back reads the battery";
}

TEST_F(WearLevelPage, ARefreshAfterALayoutPassAsksForNoFurtherPassOnceTheFiguresAreSteady)
{
    auto shown = showPage();
    auto page = shown->view();
    EXPECT_FALSE(page->needsLayout());
    setHealth(1500, 2000);
    page->setNeedsLayout();
    int passes = 0;
    // The loop is capped at 10 passes, so a page that keeps asking for layout fails the count
    // rather than hanging the test.
    while (page->needsLayout() && passes < 10) {
        page->layoutIfNeeded();
        ++passes;
    }
    EXPECT_EQ(shown->wearLabel()->text(), "25% Wear Level");
    // The first pass changes the texts and asks for another; the second finds the figures
    // unchanged and asks for nothing.
    EXPECT_EQ(passes, 2) << "the pass that changed the texts asks for one more, which changes nothing";
}

TEST_F(WearLevelPage, TappingTheDescriptionOpensTheRuntimePage)
{
    auto shown = showPage();
    // Transitions are counted from here, so only the transition caused by the tap is measured.
    size_t transitions = container()->pageController()->transitions().size();
    shown->descriptionButton()->tap();
    EXPECT_EQ(shownPage(), BatteryPageRuntime);
    ASSERT_EQ(container()->pageController()->transitions().size(), transitions + 1);
    EXPECT_TRUE(container()->pageController()->transitions().back().animated);
    // The button takes the label's whole text, hint included, as its accessibility label.
    EXPECT_EQ(shown->descriptionButton()->accessibilityLabel(), shown->descriptionLabel()->text())
        << "the button over the description says what it says";

    // The button covers the description exactly: its four edges held to the description's.
    std::set<NSLayoutAttribute> edges;
    for (auto& held : shown->view()->constraints()) {
        // Only active constraints whose first item is the button are checked; each must tie one of
        // its edges to the same edge of the label with a constant of 0.
        if (held->firstItem() != shown->descriptionButton().get() || !held->isActive())
            continue;
        EXPECT_EQ(held->secondItem(), shown->descriptionLabel().get());
        EXPECT_EQ(held->secondAttribute(), held->firstAttribute());
        EXPECT_EQ(held->relation(), NSLayoutRelation::Equal);
        EXPECT_EQ(held->multiplier(), 1);
        EXPECT_EQ(held->constant(), 0);
        edges.insert(held->firstAttribute());
    }
    // The set has to contain exactly these four edges, no more and no fewer.
    EXPECT_EQ(edges,
        (std::set<NSLayoutAttribute> { NSLayoutAttribute::Leading, NSLayoutAttribute::Trailing, NSLayoutAttribute::Top,
            NSLayoutAttribute::Bottom }));
}

TEST_F(WearLevelPage, TheSnapshotShowsTheRingTheVerdictTheWearAndTheDescription)
{
    // 2444/2716 is a health of about 89.98, which the ring shows as "90%", and a wear of about
    // 10.02, shown as "10%".
    setHealth(2444, 2716);
    launchWindow();
    container()->goToPage(BatteryPageWearLevel, false);
    // Without a layOut call, this shows that the snapshot already includes every element after the
    // page switch.
    std::string text = snapshot();
    size_t title = text.find("Wear Level");
    size_t ring = text.find(") 90%");
    size_t verdict = text.find("YOUR BATTERY SHOWS NOTICEABLE WEAR.");
    size_t wear = text.find("10% Wear Level");
    size_t description = text.find("Your battery has lost 10% of its");
    size_t hint = text.find("Tap here");
    // Every piece has to be present before the order checks below mean anything.
    for (size_t at : { title, ring, verdict, wear, description, hint })
        ASSERT_NE(at, std::string::npos) << text;
    // The snapshot follows the screen from top to bottom: title, ring, verdict, wear figure,
    // description, then the hint.
    EXPECT_LT(title, ring);
    EXPECT_LT(ring, verdict);
    EXPECT_LT(verdict, wear);
    EXPECT_LT(wear, description) << text;
    EXPECT_LT(description, hint);
    EXPECT_NE(text.find("[refresh]"), std::string::npos) << text;
    // The gradient lies behind the page: a colour, not a line of the text.
    EXPECT_EQ(text.find("gradient"), std::string::npos) << text;
    std::string json = platform::snapshotJson();
    // In the JSON form the gradient appears as a list of hex colours.
    EXPECT_NE(json.find("\"gradient\":[\"#"), std::string::npos) << json;
    // The wear is white on the gradient, as its attributed text says.
    size_t wearNode = json.rfind("\"colours\":", json.find("\"text\":\"10% Wear Level\""));
    ASSERT_NE(wearNode, std::string::npos) << json;
    // 28 is the length of the expected colours entry, so only that entry is compared.
    EXPECT_EQ(json.compare(wearNode, 28, "\"colours\":{\"text\":\"#ffffff\"}"), 0) << json.substr(wearNode, 200);
}

}
