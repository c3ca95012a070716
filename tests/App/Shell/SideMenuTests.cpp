/*
 * Tests of the side menu inside the window that start-up builds. Each test sets device settings or
 * bundle contents first, then calls launchWindow, then opens the drawer's left side and taps rows
 * or runs host commands. SideMenuTests adds helpers that open the menu before choosing a row,
 * fetch laid-out cells, read the device's log of opened addresses and find an alert on top of the
 * window. The menu and the page container are reached through their sharedInstance accessors, so
 * what launchWindow builds is what every later check sees. Parameterised suites cover the menu
 * width per screen, the FAQ question per answer and the section-title contrast per health.
 */
#include "ShellFixture.h"

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/RunLoop.h>
#include <CommandLoop/HostCommands.h>
#include <Engine/StringUtilities.h>
#include <Engine/UIColorFlatColor.h>
#include <FlatColors/FlatColors.h>
#include <Foundation/NSUserDefaults.h>
#include <Screens/HelpViewController.h>
#include <Screens/InfoViewController.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIFont.h>

#include <Support/TestNames.h>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using testing_support::ShellFixture;

class SideMenuTests : public ShellFixture {
protected:
    // Opens the left side animated and asserts it really opened, so a later tap lands on a menu
    // that is shown.
    void openMenu()
    {
        drawer()->openLeftSide(true);
        // An ASSERT in a helper returns only from the helper, so the calling test goes on after
        // this failure.
        ASSERT_TRUE(drawer()->isLeftOpen());
    }
    // Always opens the menu first, because rows are tapped on the shown table; a false return from
    // the tap fails the test here.
    void choose(NSIndexPath indexPath)
    {
        openMenu();
        ASSERT_TRUE(menu()->myTableView()->tapRowAtIndexPath(indexPath));
    }
    // Returns null for a row that is not laid out, which the small-screen test uses to prove a row
    // starts out of view.
    std::shared_ptr<UITableViewCell> cell(NSIndexPath indexPath) const
    {
        return menu()->myTableView()->cellForRowAtIndexPath(indexPath);
    }
    // Reads the device's log of opened addresses; a missing log reads as empty, so a find on it
    // then reports npos and the expectation fails.
    std::string openedAddresses() const { return platform::readFile("/.device/opened-urls.log").value_or(""); }
    // Null when the topmost controller is not an alert, which is how the tests check that an alert
    // was dismissed or never appeared.
    std::shared_ptr<UIAlertController> shownAlert() const
    {
        return std::dynamic_pointer_cast<UIAlertController>(m_delegate->window()->topmostViewController());
    }
};

// One row of expected widths; an empty idiom stands for a device that reports none.
struct WidthCase {
    double longSide;
    std::optional<UIUserInterfaceIdiom> idiom;
    double width;
};

class MenuWidthTests : public testing::TestWithParam<WidthCase> { };

// menuWidth is a static function of the longer screen side and the idiom, so no window is needed.
// The table gives Phone 270 at 480 and 568, 320 from 667 to 896, and 270 again at 926; Pad gives
// 400 only at 1024 and 270 at 1112 and 1366; no idiom at 812 gives the same 320 as Phone there.
TEST_P(MenuWidthTests, WidthFollowsTheLongerScreenSideAndTheIdiom)
{
    EXPECT_EQ(SideMenuViewController::menuWidth(GetParam().longSide, GetParam().idiom), GetParam().width);
}

constexpr auto Phone = UIUserInterfaceIdiom::Phone;
constexpr auto Pad = UIUserInterfaceIdiom::Pad;
INSTANTIATE_TEST_SUITE_P(Screens, MenuWidthTests,
    testing::Values(WidthCase { 480, Phone, 270 }, WidthCase { 568, Phone, 270 }, WidthCase { 667, Phone, 320 },
        WidthCase { 736, Phone, 320 }, WidthCase { 812, Phone, 320 }, WidthCase { 896, Phone, 320 },
        WidthCase { 926, Phone, 270 }, WidthCase { 812, std::nullopt, 320 }, WidthCase { 1024, Pad, 400 },
        WidthCase { 1366, Pad, 270 }, WidthCase { 1112, Pad, 270 }, WidthCase { 1024, Phone, 270 }),
    [](const auto& info) {
        // Test names join the idiom's label with the long side, for example Phone and 667.
        return testing_support::testName(!info.param.idiom ? "NoIdiom"
                : *info.param.idiom == Phone               ? "Phone"
                                                           : "Pad",
            info.param.longSide);
    });

TEST_F(SideMenuTests, TheDrawerOpensTheMenuToItsPreferredWidth)
{
    // A 375 by 812 screen has 812 as its longer side, so the width table above gives 320 for it.
    setDeviceSettings(platform::Dictionary { { "screenWidth", 375 }, { "screenHeight", 812 } });
    launchWindow();
    openMenu();
    EXPECT_EQ(menu()->preferredContentSize().width, 320);
    EXPECT_EQ(menu()->view()->frame().width(), 320);
    // The table fills the menu's view exactly, so the drawer's width is the table's width.
    EXPECT_EQ(menu()->myTableView()->frame(), menu()->view()->bounds());
}

// Rows 0 to 5 of section 0 lead to pages 1 to 6; the page number is the row plus one.
TEST_F(SideMenuTests, EveryPageItemMovesTheContainerThereAndClosesTheMenu)
{
    launchWindow();
    for (long row = 0; row < 6; ++row) {
        choose({ 0, row });
        EXPECT_EQ(shownPage(), row + 1);
        EXPECT_FALSE(drawer()->isLeftOpen());
        // The animation flag is checked only once a transition has been recorded, since choosing a
        // page that is already shown records none.
        if (!container()->pageController()->transitions().empty()) {
            EXPECT_FALSE(container()->pageController()->transitions().back().animated);
        }
    }
    // The page already shown stays.
    size_t transitions = container()->pageController()->transitions().size();
    choose({ 0, 5 });
    EXPECT_EQ(shownPage(), 6);
    // Choosing the page already shown records no transition yet still closes the menu.
    EXPECT_EQ(container()->pageController()->transitions().size(), transitions);
    EXPECT_FALSE(drawer()->isLeftOpen());
}

// Another controller is put in the drawer's centre first, so a page item must swap the container
// back in, not only turn its pages.
TEST_F(SideMenuTests, APageItemBringsThePageContainerBackIntoTheCentre)
{
    launchWindow();
    auto other = std::make_shared<UIViewController>();
    drawer()->setCenterViewController(other);
    choose({ 0, 2 });
    EXPECT_EQ(drawer()->centerViewController(), container());
    EXPECT_EQ(shownPage(), 3);
    // The turn to the page is not animated even when the container has just come back into the
    // centre.
    EXPECT_FALSE(container()->pageController()->transitions().back().animated);
}

// Rows 0 and 2 of section 2 open web addresses; the analytics event for the second is the last one
// recorded, which is why the back of the list is checked.
TEST_F(SideMenuTests, WebItemsOpenTheirAddressesAndOtherItemsCloseTheMenu)
{
    launchWindow();
    choose({ 2, 0 });
    EXPECT_NE(openedAddresses().find("https://twitter.com/TamsioApp"), std::string::npos);
    choose({ 2, 2 });
    EXPECT_NE(openedAddresses().find("http://translate.kelvanoria.com/collaboration"), std::string::npos);
    auto events = AnalyticsKit::recordedEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "view_item");
    EXPECT_EQ(events.back().parameters.at("item_id"), "id-ViewItem-Help translate");
    EXPECT_EQ(events.back().parameters.at("item_category"), "User-Interaction");
    // Row 0 of section 1 opens nothing in the centre: it only closes the menu and leaves the
    // container there.
    choose({ 1, 0 });
    EXPECT_FALSE(drawer()->isLeftOpen());
    EXPECT_EQ(drawer()->centerViewController(), container());
}

// Row 3 of section 2 shows InfoViewController and row 1 of section 1 shows HelpViewController,
// each as the top of a navigation controller put in the drawer's centre.
TEST_F(SideMenuTests, AboutAndHelpComeInTheCentreEachInANavigationControllerOfItsOwnAndAPageBringsTheContainerBack)
{
    launchWindow();
    choose({ 2, 3 });
    EXPECT_FALSE(drawer()->isLeftOpen());
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(drawer()->centerViewController());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(std::dynamic_pointer_cast<InfoViewController>(navigation->topViewController()));
    choose({ 1, 1 });
    navigation = std::dynamic_pointer_cast<UINavigationController>(drawer()->centerViewController());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(std::dynamic_pointer_cast<HelpViewController>(navigation->topViewController())) << "Help alike";
    choose({ 0, 2 });
    EXPECT_EQ(drawer()->centerViewController(), container());
    EXPECT_EQ(shownPage(), 3);
}

// Tags are not contiguous across the rows, so each row's tag is checked against its own entry
// instead of being worked out from its position.
TEST_F(SideMenuTests, EachItemShowsItsIconTintedInItsColourAndCarriesItsTag)
{
    using platform::FlatColorName;
    struct Item {
        NSIndexPath indexPath;
        const char* icon;
        std::optional<UIColor> color;
        long tag;
    };
    // Wraps the colour in an optional so that every entry compares with the optional tint colour
    // the image view returns.
    auto flat = [](FlatColorName name) { return std::optional<UIColor>(platform::flatColor(name)); };
    const Item items[] = {
        { { 0, 0 }, "ion-battery-half", flat(FlatColorName::Green), 1 },
        { { 0, 1 }, "ion-ios-timer", flat(FlatColorName::Lime), 2 },
        { { 0, 2 }, "ion-ios-list", flat(FlatColorName::Red), 3 },
        { { 0, 3 }, "fa-history", flat(FlatColorName::Orange), 4 },
        { { 0, 4 }, "ion-stats-bars", flat(FlatColorName::SkyBlue), 5 },
        { { 0, 5 }, "ion-battery-charging", flat(FlatColorName::Green), 6 },
        { { 1, 0 }, "ion-settings", flat(FlatColorName::Black), 7 },
        { { 1, 1 }, "fa-question-circle", platform::flatColor(FlatColorName::Grey, platform::FlatShade::Dark), 9 },
        { { 2, 0 }, "fa-twitter", platform::colorWithHexString("1da1f2"), 10 },
        { { 2, 1 }, "ion-ios-email", flat(FlatColorName::Mint), 12 },
        { { 2, 2 }, "fa-language", flat(FlatColorName::NavyBlue), 14 },
        { { 2, 3 }, "fa-info-circle", flat(FlatColorName::Orange), 15 },
    };
    // A tall screen shows every row at once.
    setDeviceSettings(platform::Dictionary { { "screenWidth", 414 }, { "screenHeight", 896 } });
    launchWindow();
    openMenu();
    for (auto& item : items) {
        SCOPED_TRACE(item.icon);
        // rowArray is indexed by section, then by row, the same as the index paths.
        EXPECT_EQ(menu()->rowArray().at(size_t(item.indexPath.section)).at(size_t(item.indexPath.row)).tag, item.tag);
        auto shown = cell(item.indexPath);
        ASSERT_TRUE(shown);
        // The reuse identifier puts the row before the section: index path section 2, row 3 gives
        // LeftMenuCell3.2.
        EXPECT_EQ(shown->reuseIdentifier(),
            "LeftMenuCell" + std::to_string(item.indexPath.row) + "." + std::to_string(item.indexPath.section));
        auto image = shown->imageView()->image();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->name(), item.icon);
        // Every icon is a 22 by 22 template image, so the image view's tint colour is what gives
        // it its colour.
        EXPECT_EQ(image->size(), (CGSize { 22, 22 }));
        EXPECT_EQ(image->renderingMode(), UIImageRenderingMode::AlwaysTemplate);
        EXPECT_EQ(shown->imageView()->tintColor(), item.color);
        EXPECT_EQ(shown->imageView()->tintAdjustmentMode(), UIViewTintAdjustmentMode::Normal);
    }
}

// On a 320 by 568 screen the last rows of the menu are not laid out, so they cannot be tapped and
// are reached by the host command instead.
TEST_F(SideMenuTests, RowsBelowTheFoldOfASmallScreenCanBeChosenByTitle)
{
    setDeviceSettings(platform::Dictionary { { "screenWidth", 320 }, { "screenHeight", 568 } });
    launchWindow();
    openMenu();
    auto table = menu()->myTableView();
    ASSERT_FALSE(table->cellForRowAtIndexPath({ 2, 2 })) << "the last rows start out of view";
    auto& commands = platform::HostCommands::shared();
    ASSERT_TRUE(commands.run("choose Help Translate"));
    EXPECT_NE(openedAddresses().find("/collaboration"), std::string::npos);
    EXPECT_FALSE(drawer()->isLeftOpen());

    openMenu();
    // Section 0 holds six rows and section 1 two, so row 9, counting from 1, is the first row of
    // section 2, whose address is checked below.
    ASSERT_TRUE(commands.run("choose 9"));
    EXPECT_NE(openedAddresses().find("TamsioApp"), std::string::npos)
        << "rows count from 1 across the sections, as the screen numbers them";

    openMenu();
    CGPoint offset = table->contentOffset();
    // The command still reports success when no title matches, and it neither scrolls the table
    // nor closes the menu.
    ASSERT_TRUE(commands.run("choose Nothing"));
    EXPECT_EQ(table->contentOffset(), offset) << "a search that finds nothing leaves the menu where it was";
    EXPECT_TRUE(drawer()->isLeftOpen());
}

// The parameter is the index of the alert action chosen: 0 for Yes, 1 for No.
class FAQTests : public SideMenuTests, public testing::WithParamInterface<size_t> { };

TEST_P(FAQTests, TheQuestionComesOncePerAppVersionWhicheverTheAnswer)
{
    launchWindow();
    // The key joins a fixed prefix with md5String of the short version, so a new version gives a
    // new key and the question returns.
    std::string key = "de3f67a63d7c002064052556b26483eb" + md5String("2.4.1");
    EXPECT_EQ(SideMenuViewController::faqAnsweredKey(), key);
    choose({ 2, 1 });
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Have you read the FAQ?");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "Yes");
    EXPECT_EQ(alert->actions()[0]->style(), UIAlertActionStyle::Default);
    EXPECT_EQ(alert->actions()[1]->title(), "No");
    EXPECT_EQ(alert->actions()[1]->style(), UIAlertActionStyle::Destructive);

    // Either answer sets the key in the defaults, but only No writes them to the file on disk, as
    // the check on the stored dictionary shows.
    ASSERT_TRUE(alert->chooseActionAtIndex(GetParam()));
    EXPECT_FALSE(shownAlert());
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey(key));
    bool answeredNo = GetParam() == 1;
    auto stored = platform::readDictionary(NSUserDefaults::standardUserDefaults()->filePath());
    EXPECT_EQ(stored && (*stored)[key].boolValue(), answeredNo) << "only the help answer synchronises";
    auto events = AnalyticsKit::recordedEvents();
    auto viewItem = std::find_if(events.rbegin(), events.rend(), [](auto& event) { return event.name == "view_item"; });
    ASSERT_NE(viewItem, events.rend());
    // The last view_item event names FAQ after No and Feedback after Yes; only No then puts the
    // help screen in the centre.
    EXPECT_EQ(viewItem->parameters.at("item_name"), answeredNo ? "FAQ" : "Feedback");
    if (answeredNo) {
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(drawer()->centerViewController());
        ASSERT_TRUE(navigation) << "the help screen comes in the centre";
        EXPECT_TRUE(std::dynamic_pointer_cast<HelpViewController>(navigation->topViewController()));
    }

    choose({ 2, 1 });
    EXPECT_FALSE(shownAlert()) << "answered in this version";

    // Reinstalling the bundle with version 2.5 changes the key worked out above, so the stored
    // answer no longer counts.
    installMainBundle(testing_support::kAppBundlePath,
        platform::Value(platform::Dictionary {
            { "CFBundleIdentifier", "com.kelvanoria.Tamsio" }, { "CFBundleShortVersionString", "2.5" } }));
    choose({ 2, 1 });
    EXPECT_TRUE(shownAlert()) << "a new version asks again";
}

INSTANTIATE_TEST_SUITE_P(Answers, FAQTests, testing::Values(0u, 1u),
    [](const auto& info) { return std::string(info.param == 0 ? "Yes" : "No"); });

// With no selected index path, every row is unselected and uses the footnote style; going to page
// 3 then selects row 2 of section 0 and gives it the headline style.
TEST_F(SideMenuTests, HighlightAndFontsFollowTheSelectedItem)
{
    launchWindow();
    menu()->setSelectedIndexPath(std::nullopt);
    openMenu();
    for (long section = 0; section < 3; ++section) {
        for (long row = 0; row < menu()->myTableView()->numberOfRowsInSection(section); ++row) {
            EXPECT_FALSE(cell({ section, row })->isSelected());
            EXPECT_EQ(cell({ section, row })->textLabel()->font().textStyle(), UIFontTextStyleFootnote);
        }
    }
    // The menu is closed and reopened so that the selection is taken from the page shown when it
    // opens.
    drawer()->close(false);

    container()->goToPage(3, false);
    openMenu();
    EXPECT_TRUE(cell({ 0, 2 })->isSelected());
    EXPECT_EQ(cell({ 0, 2 })->textLabel()->font().textStyle(), UIFontTextStyleHeadline);
    EXPECT_FALSE(cell({ 0, 1 })->isSelected());
    EXPECT_EQ(cell({ 0, 1 })->textLabel()->font().textStyle(), UIFontTextStyleFootnote);
}

// The text size changes while the menu stays open; the rows take the new size without the menu
// being reopened.
TEST_F(SideMenuTests, AChangeOfTheSystemTextSizeRedrawsTheRowsAtOnce)
{
    launchWindow();
    openMenu();
    double before = cell({ 0, 0 })->textLabel()->font().pointSize();
    platform::setPreferredContentSizeCategory(UIContentSizeCategoryExtraExtraExtraLarge);
    EXPECT_GT(cell({ 0, 0 })->textLabel()->font().pointSize(), before);
    EXPECT_EQ(cell({ 0, 1 })->textLabel()->font().textStyle(), UIFontTextStyleHeadline) << "the highlight stays";
    // Restores the Large category so that later tests start from it.
    platform::setPreferredContentSizeCategory(UIContentSizeCategoryLarge);
}

// The strings file is replaced, so only these three keys are translated; titles are upper-cased in
// the device's de_DE locale, so Straße shows as STRASSE.
TEST_F(SideMenuTests, TitlesShowUpperCasedInTheDevicesLocale)
{
    setDeviceSettings(platform::Dictionary { { "locale", "de_DE" } });
    installMainBundle(testing_support::kAppBundlePath,
        platform::Value(platform::Dictionary { { "CFBundleShortVersionString", "2.4.1" } }),
        "\"Battery\" = \"Akku\";\n\"RawData\" = \"Straße\";\n\"runtime\" = \"laufzeit\";\n");
    launchWindow();
    openMenu();
    auto& table = *menu()->myTableView();
    EXPECT_EQ(menu()->titleForHeaderInSection(table, 0), "AKKU");
    EXPECT_EQ(cell({ 0, 2 })->textLabel()->text(), "STRASSE");
    EXPECT_EQ(cell({ 0, 1 })->textLabel()->text(), "LAUFZEIT");
    EXPECT_EQ(cell({ 1, 0 })->textLabel()->text(), "SETTINGS") << "a missing key shows the key";

    // A title is chosen as it is written, whatever upper-casing made of it on screen.
    for (const char* word : { "Straße", "straße", "STRASSE" }) {
        // Whether written with ß, in lower case or as shown on screen, the title chooses the same
        // row, and the menu closes.
        openMenu();
        ASSERT_TRUE(platform::HostCommands::shared().run(std::string("choose ") + word));
        EXPECT_FALSE(drawer()->isLeftOpen()) << word << " chooses the row shown as STRASSE";
    }
}

// The menu's colour is worked out from the battery health when it opens; the section header takes
// it as its tint with white text, and the window's background takes the dark ratio colour.
TEST_F(SideMenuTests, TheMenuTakesItsColourFromTheHealthEachTimeItOpens)
{
    launchWindow();
    openMenu();
    auto expected = FlatColor::menuColorFromRatio(manager()->health());
    ASSERT_TRUE(expected);
    EXPECT_EQ(menu()->menuColor(), expected);
    EXPECT_EQ(menu()->view()->backgroundColor(), expected);
    auto header
        = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(menu()->myTableView()->headerViewForSection(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->tintColor(), expected);
    EXPECT_EQ(header->textLabel()->textColor(), UIColor::whiteColor());
    EXPECT_EQ(m_delegate->window()->backgroundColor(), manager()->ratioColorDark());
}

// The white section titles read at every health: behind them goes the menu's colour, darkened only as far
// as needed for a contrast of 4.5 to 1 (the yellow of 87 % alone gave 1.3 to 1).
class SectionTitleContrastTests : public SideMenuTests, public testing::WithParamInterface<double> { };

// Relative luminance is taken the sRGB way, and contrast with white is (1 + 0.05) / (L + 0.05). A
// contrast of 4.5 therefore needs L at most 1.05 / 4.5 − 0.05, about 0.183.
TEST_P(SectionTitleContrastTests, WhiteTitlesReadOnTheNearestShadeOfTheMenusColour)
{
    auto luminance = [](const UIColor& colour) {
        auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
    };
    auto contrastWithWhite = [&](const UIColor& colour) { return 1.05 / (luminance(colour) + 0.05); };
    launchWindow();
    manager()->setHealth(GetParam());
    openMenu();
    auto menuColor = FlatColor::menuColorFromRatio(GetParam());
    ASSERT_TRUE(menuColor);
    auto header
        = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(menu()->myTableView()->headerViewForSection(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->tintColor(), menuColor);
    EXPECT_EQ(header->textLabel()->textColor(), UIColor::whiteColor());
    auto behind = header->backgroundColor();
    ASSERT_TRUE(behind);
    EXPECT_GE(contrastWithWhite(*behind), 4.5);
    // The upper bound is 4.7, or the menu colour's own contrast plus 0.01 if that is higher, so a
    // colour that already reads is left as it is and a darkened one stops just past 4.5.
    EXPECT_LT(contrastWithWhite(*behind), std::max(4.7, contrastWithWhite(*menuColor) + 0.01))
        << "no darker than needed";
    // Brightness and alpha are only scratch values here; matching hue and saturation show that
    // only the brightness was changed.
    double hue = 0, saturation = 0, brightness = 0, alpha = 0;
    double behindHue = 0, behindSaturation = 0;
    ASSERT_TRUE(menuColor->getHue(&hue, &saturation, &brightness, &alpha));
    ASSERT_TRUE(behind->getHue(&behindHue, &behindSaturation, &brightness, &alpha));
    EXPECT_NEAR(behindHue, hue, 0.01);
    EXPECT_NEAR(behindSaturation, saturation, 0.01);
}

// Test names take the whole health, for example Health87.
INSTANTIATE_TEST_SUITE_P(Healths, SectionTitleContrastTests,
    testing::Values(100.0, 92.0, 87.0, 82.0, 77.0, 72.0, 67.0, 50.0),
    [](const auto& info) { return "Health" + std::to_string(int(info.param)); });

// The health is set after the last reading, so colours kept from that reading would be wrong; the
// check shows the menu works its colour out anew on opening.
TEST_F(SideMenuTests, TheMenuColourFollowsAHealthSetAfterTheLastReading)
{
    launchWindow();
    // The colours kept from the last reading are stale; the menu's is worked out from the health anew.
    manager()->setHealth(87);
    openMenu();
    EXPECT_EQ(menu()->menuColor(), FlatColor::menuColorFromRatio(87));
    EXPECT_EQ(menu()->view()->backgroundColor(), FlatColor::menuColorFromRatio(87));
}

// The registry change and a countdown of 1 followed by a tick bring a new reading while the menu
// is open; runUntilIdle lets its announcement reach the menu.
TEST_F(SideMenuTests, AReadingAnnouncedWhileTheMenuIsOpenColoursTheHeadersShownNext)
{
    launchWindow();
    openMenu();
    auto before = menu()->menuColor();
    changeRegistry("AppleRawMaxCapacity", 2200);
    manager()->setCountdown(1);
    manager()->countdownTick();
    ASSERT_TRUE(runUntilIdle());
    auto after = FlatColor::menuColorFromRatio(manager()->health());
    ASSERT_NE(after, before) << "the reading moves the health to another band";
    EXPECT_EQ(menu()->menuColor(), after);
    // A change of the text size redraws the table, and with it the headers.
    platform::setPreferredContentSizeCategory(UIContentSizeCategoryExtraExtraExtraLarge);
    auto header
        = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(menu()->myTableView()->headerViewForSection(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->tintColor(), after);
    // The menu's colour changes at once, but the view's background keeps the old colour until the
    // menu opens again.
    EXPECT_EQ(menu()->view()->backgroundColor(), before) << "the background waits for the next opening";
    platform::setPreferredContentSizeCategory(UIContentSizeCategoryLarge);
}

// The menu button opens the left side; tapping it while the menu is open does not close it.
TEST_F(SideMenuTests, OpeningTheMenuAgainLeavesItOpen)
{
    launchWindow();
    shownRoot()->navigationItem()->leftBarButtonItem()->tap();
    EXPECT_TRUE(drawer()->isLeftOpen());
    shownRoot()->navigationItem()->leftBarButtonItem()->tap();
    EXPECT_TRUE(drawer()->isLeftOpen());
}

// Starts a helper process that observes the notification name and waits for its ready line, so it
// is listening before Settings is chosen.
TEST_F(SideMenuTests, SettingsReachesAnObserverInAnotherProcessAndChangesNothingElse)
{
    launchWindow();
    std::string command
        = "TAMSIO_DEVICE_ROOT='" + root().string() + "' '" NOTIFY_PEER_PATH "' observe com.kelvanoria.Tamsio";
    FILE* peer = ::popen(command.c_str(), "r");
    ASSERT_TRUE(peer);
    char line[256] = {};
    // fgets blocks until the helper prints a line, so the test stays in step with the other
    // process.
    ASSERT_TRUE(std::fgets(line, sizeof line, peer));
    ASSERT_STREQ(line, "ready\n");

    long page = shownPage();
    // Settings leaves the shown page and the drawer's centre as they were and only closes the
    // menu.
    choose({ 1, 0 });
    EXPECT_FALSE(drawer()->isLeftOpen());
    EXPECT_EQ(shownPage(), page);
    EXPECT_EQ(drawer()->centerViewController(), container());

    ASSERT_TRUE(std::fgets(line, sizeof line, peer));
    EXPECT_STREQ(line, "received com.kelvanoria.Tamsio\n");
    // A zero exit status means the helper ended normally after reporting the notification it
    // received.
    EXPECT_EQ(::pclose(peer), 0);
}

}
