// The About screen in the app's window, opened from the side menu: its header, its text, where the
// text sits beside the advertising strip and in the readable column, and what a text-size change and
// a layout pass do to it.

#include "App/Shell/ShellFixture.h"

#include "Screens/InfoText.h"
#include "Screens/InfoViewController.h"

#include <SettingsFile.h>

#include <Analytics/AnalyticsKit.h>
#include <FlatColors/FlatColors.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIFont.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UIWindow.h>

#include <gtest/gtest.h>

using platform::Value;

namespace {

// Fixture for the About screen: each test starts from the shell fixture's state plus a main bundle
// whose identifier, name, version and English strings are set here, so titles and the header come
// from these values rather than defaults.
class InfoScreen : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The bundle gets the real English strings file's contents, so texts such as the screen
        // title "About" are the translated ones the app ships.
        std::ifstream strings(TAMSIO_RESOURCES_DIR "/App/Tamsio_Ruzuz.app/en.lproj/Localizable.strings");
        std::stringstream text;
        text << strings.rdbuf();
        // The name "Tamsio_Ruzuz" and version "2.4.1" are what the header test expects to see as
        // "TAMSIO RUZUZ\nVersion: 2.4.1", upper-cased and on two lines.
        installMainBundle(testing_support::kAppBundlePath,
            Value(platform::Dictionary { { "CFBundleIdentifier", "com.kelvanoria.Tamsio" },
                { "CFBundleName", "Tamsio_Ruzuz" }, { "CFBundleShortVersionString", "2.4.1" } }),
            text.str());
    }

    // Launches the app and chooses About in the side menu.
    std::shared_ptr<InfoViewController> openAbout()
    {
        launchWindow();
        return chooseAbout();
    }

    // Opens the drawer and taps row 3 of section 2; returns null when the center is not a
    // navigation controller or its top is not the About screen, and a failed tap is only recorded,
    // so callers must check the result.
    std::shared_ptr<InfoViewController> chooseAbout()
    {
        drawer()->openLeftSide(true);
        EXPECT_TRUE(menu()->myTableView()->tapRowAtIndexPath({ 2, 3 }));
        // Lays the window out at once so the new screen's frames and constraints hold their values
        // before a test reads them.
        layOut();
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(drawer()->centerViewController());
        return navigation ? std::dynamic_pointer_cast<InfoViewController>(navigation->topViewController()) : nullptr;
    }

    void layOut() { UIApplication::sharedApplication().keyWindow()->layoutIfNeeded(); }
    // Marks the screen's view as needing layout first; otherwise layoutIfNeeded could find nothing
    // to do and the pass under test would not run.
    void relayOut(InfoViewController& screen)
    {
        screen.view()->setNeedsLayout();
        layOut();
    }
};

TEST_F(InfoScreen, TheMenuOpensItWithItsDutiesAndTheHeaderNamesTheAppAndItsVersion)
{
    launchWindow();
    // Removed beforehand so that a null value afterwards shows the About choice itself stored
    // nothing.
    defaults()->removeObjectForKey("lastView");
    // Cleared so the last recorded event can only come from choosing About.
    AnalyticsKit::clearRecordedEvents();
    auto screen = chooseAbout();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(drawer()->isLeftOpen());
    EXPECT_EQ(screen->title(), "About");
    // Row 3 of section 2, the same cell that chooseAbout taps as {2, 3}.
    EXPECT_EQ(menu()->selectedIndexPath(), NSIndexPath::indexPathForRow(3, 2));
    EXPECT_TRUE(defaults()->objectForKey("lastView").isNull()) << "the About screen is no page";
    auto events = AnalyticsKit::recordedEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "select_content");
    EXPECT_EQ(events.back().parameters.at("item_id"), "id-SelectContent-About");

    auto& header = screen->appTextLabel();
    EXPECT_EQ(header->text(), "TAMSIO RUZUZ\nVersion: 2.4.1");
    EXPECT_EQ(header->numberOfLines(), 2);
    EXPECT_TRUE(header->adjustsFontSizeToFitWidth());
    auto& attributed = *header->attributedText();
    EXPECT_EQ(attributed.attributesAtIndex(0).font->textStyle(), UIFontTextStyleHeadline);
    // The first character lies in the name line and the last in the version line, so these two
    // checks cover both fonts of the header.
    EXPECT_EQ(attributed.attributesAtIndex(attributed.length() - 1).font->textStyle(), UIFontTextStyleSubheadline);
    EXPECT_EQ(attributed.attributesAtIndex(0).foregroundColor, platform::flatColor(platform::FlatColorName::Black));

    std::string shown = snapshot();
    EXPECT_NE(shown.find("About"), std::string::npos) << shown;
    // The icon, then the header beside it, then the text below them.
    size_t icon = shown.find("[app icon]");
    // Positions in the snapshot text stand for on-screen order: a smaller offset means drawn
    // earlier.
    size_t name = shown.find("TAMSIO RUZUZ");
    size_t thanks = shown.find("Thanks for the translations done by:");
    ASSERT_NE(icon, std::string::npos) << shown;
    EXPECT_LT(icon, name) << shown;
    EXPECT_LT(name, thanks) << shown;
}

TEST_F(InfoScreen, TheTextKeepsItsSectionsInOrderEachClosedByTheSeparator)
{
    const std::string& text = infoText();
    // Thirty-eight dashes and a newline, 39 characters in all, close every section.
    std::string separator = std::string(38, '-') + "\n";
    size_t credits = text.find("Thanks for the translations done by:\n");
    size_t notices = text.find("\nThis app uses the following outside components:\n\n");
    size_t licence = text.find("End-User License Agreement");
    size_t privacy = text.find("Privacy Policy");
    EXPECT_EQ(credits, 0u);
    ASSERT_NE(notices, std::string::npos);
    // rfind from the section's start finds the last separator at or before it; it equals the start
    // minus 39 only when the separator ends exactly where the section begins.
    EXPECT_EQ(text.rfind(separator, notices), notices - separator.size()) << "the credits end with the separator";
    EXPECT_LT(notices, licence);
    EXPECT_LT(licence, privacy);
    EXPECT_EQ(text.rfind(separator, licence), licence - separator.size());
    EXPECT_EQ(text.rfind(separator, privacy), privacy - separator.size());
    EXPECT_TRUE(text.ends_with(separator));
    for (const char* component : { "libcurl", "OpenSSL", "libplist", "ICU", "libxml2" }) {
        size_t at = text.find(std::string(component) + "\n", notices);
        ASSERT_NE(at, std::string::npos) << component;
        size_t released = text.find("Released under the ", at);
        // If a component lacks "Released under the ", find gives npos, which is never less than
        // the separator's position, so the check fails.
        EXPECT_LT(released, text.find(separator, at)) << component << " names its licence before the separator";
    }
}

// One strip case: whether ads are shown, and the text view's expected bottom constant, -50 above
// the strip or 0 without it.
struct StripCase {
    const char* name;
    bool advertising;
    double bottom;
};

class InfoScreenStrip : public InfoScreen, public testing::WithParamInterface<StripCase> { };

TEST_P(InfoScreenStrip, TheTextEndsAboveTheAdvertisingStrip)
{
    // Written before the launch so the screen reads adDisabled when it first lays out.
    if (!GetParam().advertising)
        writePlist(kSettingsFilePath, Value(platform::Dictionary { { "adDisabled", true } }));
    auto screen = openAbout();
    EXPECT_EQ(screen->textViewBottomConstraint()->constant(), GetParam().bottom);
    // The text's bottom edge is the view height plus the constant: a view 667 high with -50 ends
    // the text at 617.
    EXPECT_DOUBLE_EQ(screen->textView()->frame().maxY(), screen->view()->bounds().height() + GetParam().bottom);
}

INSTANTIATE_TEST_SUITE_P(Advertising, InfoScreenStrip,
    testing::Values(StripCase { "PhoneStrip", true, -50 }, StripCase { "NoAdvertising", false, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InfoScreen, OnAPhoneTheHeaderAndTextSitNearTheEdge)
{
    auto phone = openAbout();
    // The phone case ties both the header constraint and the text inset to the view's left margin,
    // the inset being 6 less on each side.
    double margin = phone->view()->layoutMargins().left;
    EXPECT_EQ(phone->widthConstraint()->constant(), margin);
    EXPECT_EQ(phone->textView()->textContainerInset(), UIEdgeInsetsMake(0, margin - 6, 0, margin - 6));
}

TEST_F(InfoScreen, ATabletInLandscapeStartsAtTheReadableColumn)
{
    // Applied before launching so the window is built at tablet size.
    setDeviceSettings(
        Value(platform::Dictionary { { "idiom", "pad" }, { "screenWidth", 1024 }, { "screenHeight", 768 } }));
    platform::turnDevice(UIDeviceOrientation::LandscapeRight);
    auto tablet = openAbout();
    CGRect column = tablet->view()->readableContentGuide().layoutFrame();
    EXPECT_EQ(tablet->view()->bounds().width(), 1024);
    // Guards the following checks: with an origin of 0 they would match the phone layout and prove
    // nothing about the column.
    EXPECT_GT(column.origin.x, 100) << "the readable column is narrower than a landscape tablet";
    EXPECT_EQ(tablet->widthConstraint()->constant(), column.origin.x);
    EXPECT_EQ(tablet->appImageView()->frame().origin.x, column.origin.x);
    EXPECT_EQ(
        tablet->textView()->textContainerInset(), UIEdgeInsetsMake(0, column.origin.x - 6, 0, column.origin.x - 6));
}

TEST_F(InfoScreen, ATextSizeChangeSetsTheHeadlineFontAndTheNextLayoutRestoresBothFonts)
{
    auto screen = openAbout();
    // Changed while the screen is shown; until the next layout the whole header, version line
    // included, takes the headline font.
    platform::setPreferredContentSizeCategory(UIContentSizeCategoryExtraExtraLarge);
    auto& attributed = *screen->appTextLabel()->attributedText();
    EXPECT_EQ(attributed.attributesAtIndex(attributed.length() - 1).font->textStyle(), UIFontTextStyleHeadline)
        << "the whole header takes the headline font at once";

    relayOut(*screen);
    auto& restored = *screen->appTextLabel()->attributedText();
    EXPECT_EQ(restored.attributesAtIndex(restored.length() - 1).font->textStyle(), UIFontTextStyleSubheadline);
    EXPECT_EQ(restored.attributesAtIndex(0).font, UIFont::preferredFontForTextStyle(UIFontTextStyleHeadline));
    EXPECT_EQ(screen->textView()->font(), UIFont::preferredFontForTextStyle(UIFontTextStyleFootnote));
}

// One system version and whether a layout pass should return the text to offset 0 under it.
struct LayoutCase {
    const char* name;
    const char* systemVersion;
    bool scrollsBackToTop;
};

class InfoScreenLayout : public InfoScreen, public testing::WithParamInterface<LayoutCase> { };

TEST_P(InfoScreenLayout, ALayoutPassScrollsTheTextBackToTheTopFromElevenOn)
{
    // Set before opening so the screen sees this version when it lays out.
    setDeviceSettings(Value(platform::Dictionary { { "systemVersion", GetParam().systemVersion } }));
    auto screen = openAbout();
    auto& text = *screen->textView();
    // Fails when the text fits on one screen, since then there is no offset for the layout pass to
    // reset.
    ASSERT_TRUE(text.scrollByPages(1)) << "the text is longer than the screen";
    std::string scrolled = snapshot();
    EXPECT_EQ(scrolled.find("Thanks for the translations"), std::string::npos) << "scrolled past the first lines";
    relayOut(*screen);
    // Under 10.3.3 the offset stays where scrolling left it; from 11.0 on it must be back at 0.
    EXPECT_EQ(text.contentOffset().y == 0, GetParam().scrollsBackToTop);
}

INSTANTIATE_TEST_SUITE_P(SystemVersions, InfoScreenLayout,
    testing::Values(LayoutCase { "Ten", "10.3.3", false }, LayoutCase { "Eleven", "11.0", true },
        LayoutCase { "Thirteen", "13.4", true }),
    [](const auto& info) { return std::string(info.param.name); });

}
