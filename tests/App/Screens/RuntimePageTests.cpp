// The runtime page in the app's window: which uses it lists, how it writes durations, when a row
// flashes, where the table ends above the advertising strip and what a tap explains.

#include "App/Shell/ShellFixture.h"

#include "Engine/WebServiceConfiguration.h"
#include "Screens/RuntimeViewController.h"

#include <SettingsFile.h>

#include <Analytics/AnalyticsKit.h>
#include <Base/RunLoop.h>
#include <Darwin/NotifyCenter.h>
#include <FlatColors/FlatColors.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSNotificationCenter.h>
#include <Foundation/StringCase.h>
#include <Screen/Snapshot.h>
#include <SimulatedDevice/DeviceSettings.h>
#include <UIKit/AnimationRecorder.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIWindow.h>

#include <gtest/gtest.h>

using platform::Value;

namespace {

// Unlike PageFixture, this fixture launches the window on every showPage call, and each test here
// calls showPage at most once.
class RuntimePage : public testing_support::ShellFixture {
protected:
    // Shows the app on the runtime page, refreshed and laid out as the screen draws it.
    std::shared_ptr<RuntimeViewController> showPage()
    {
        launchWindow();
        container()->goToPage(BatteryPageRuntime, false);
        // Settles so the page's refresh has run and the screen has been laid out before any check.
        settle();
        return page();
    }

    std::shared_ptr<RuntimeViewController> page() const
    {
        // Null if the runtime page's navigation controller shows some other controller on top.
        return std::dynamic_pointer_cast<RuntimeViewController>(
            container()->viewControllerAtIndex(BatteryPageRuntime)->topViewController());
    }

    // Runs what the page handed to the main queue and lays the page out again, as the next pass of the
    // screen would (the advertising strip came after the first one).
    void settle()
    {
        runUntilIdle();
        // Checking isViewLoaded first keeps view() from loading the page's view just to mark it
        // for layout.
        if (auto shown = page(); shown && shown->isViewLoaded())
            shown->view()->setNeedsLayout();
        // Layout runs from the key window down, so the page is laid out in the window's current
        // size.
        UIApplication::sharedApplication().keyWindow()->layoutIfNeeded();
    }

    // The device's model takes these rated hours, in the order of the uses.
    void rateModel(std::vector<int> hours)
    {
        // One entry per rated use. Keys come in runtimeUseKeys order and values are hours written
        // as strings; a use rated 0 is left out of the list, as the tests show.
        platform::Dictionary entry;
        for (size_t i = 0; i < hours.size(); ++i)
            entry[BatteryDataManager::runtimeUseKeys()[i]] = Value(std::to_string(hours[i]));
        // The table lives in defaults under the web-service setting for RemoteRuntimeTableKey,
        // keyed by the model name.
        defaults()->setObject(
            Value(platform::Dictionary { { "iPhone10,3", Value(entry) } }), webServiceSetting(RemoteRuntimeTableKey));
    }

    std::vector<std::string> titles(const RuntimeViewController& shown)
    {
        std::vector<std::string> texts;
        // row.text holds the use's key, such as "video", not the upper-cased title the cell shows.
        for (auto& row : shown.runtimeArray())
            texts.push_back(row.text);
        return texts;
    }

    std::shared_ptr<UITableViewCell> cell(const RuntimeViewController& shown, long row)
    {
        return shown.myTableView()->cellForRowAtIndexPath({ 0, row });
    }
};

struct DurationCase {
    const char* name;
    double seconds;
    const char* text;
};

class RuntimeDuration : public RuntimePage, public testing::WithParamInterface<DurationCase> { };

TEST_P(RuntimeDuration, TakesTheUnitsItsLengthAllows)
{
    // A static formatter, so no window is needed for these cases.
    EXPECT_EQ(RuntimeViewController::formattedStringFromTimeInterval(GetParam().seconds), GetParam().text);
}

// 93784 s is 86400 + 7200 + 180 + 4, shown as "1d 2h 3m". Once hours appear the seconds are
// dropped, as 86399 giving "23h 59m" also shows, and units that are zero are omitted, as in "1m"
// and "1h".
INSTANTIATE_TEST_SUITE_P(Seconds, RuntimeDuration,
    testing::Values(DurationCase { "Nothing", 0, "0s" }, DurationCase { "Seconds59", 59, "59s" },
        DurationCase { "Seconds60", 60, "1m" }, DurationCase { "Seconds3599", 3599, "59m 59s" },
        DurationCase { "Seconds3600", 3600, "1h" }, DurationCase { "Seconds86399", 86399, "23h 59m" },
        DurationCase { "Seconds86400", 86400, "1d" }, DurationCase { "Seconds93784", 93784, "1d 2h 3m" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RuntimePage, DurationsFollowTheCurrentLocale)
{
    // The locale is set before the call, so the German units and the comma come from the current
    // locale: 3900 s is 1 hour 5 minutes.
    setDeviceSettings(Value(platform::Dictionary { { "locale", "de_DE" } }));
    EXPECT_EQ(RuntimeViewController::formattedStringFromTimeInterval(3900), "1 Std., 5 Min.");
}

TEST_F(RuntimePage, ListsTheUsesTheModelHasARatedRuntimeFor)
{
    auto shown = showPage();
    // The sample model has no GSM talk time.
    EXPECT_EQ(titles(*shown),
        (std::vector<std::string> {
            "umtsTalkTime", "umtsBrowsing", "lteBrowsing", "wifiBrowsing", "video", "audio", "standby" }));
    EXPECT_EQ(shown->myTableView()->numberOfRowsInSection(0), 7);

    // Only video (8 h) and audio (40 h) are rated, so the list shrinks to those two in use order.
    rateModel({ 0, 0, 0, 0, 0, 8, 40, 0 });
    shown->refreshData();
    settle();
    EXPECT_EQ(titles(*shown), (std::vector<std::string> { "video", "audio" }));
    auto video = cell(*shown, 0);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->textLabel()->text(), "VIDEO PLAYBACK");
    // 8 h × 1350 / 2716 of the charge: 238.6 minutes.
    EXPECT_EQ(video->detailTextLabel()->text(), "3h 58m");
    EXPECT_EQ(video->imageView()->image()->name(), "ion-social-youtube");
    EXPECT_EQ(video->imageView()->image()->renderingMode(), UIImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(video->imageView()->tintColor(), platform::flatColor(platform::FlatColorName::Red));

    // With no use rated, the table is empty, yet the header must still be drawn.
    rateModel({ 0, 0, 0, 0, 0, 0, 0, 0 });
    shown->refreshData();
    settle();
    EXPECT_TRUE(shown->runtimeArray().empty());
    EXPECT_NE(snapshot().find("HOW LONG THE PRESENT CHARGE LASTS"), std::string::npos) << "the header stays";
}

TEST_F(RuntimePage, AUseWithoutARemainingTimeShowsNoTime)
{
    rateModel({ 0, 0, 0, 0, 0, 8, 40, 0 });
    // The remaining charge is zero while the ratings are non-zero: the rows stay, each showing 0s.
    changeRegistry("AppleRawCurrentCapacity", Value(0));
    auto shown = showPage();
    ASSERT_EQ(titles(*shown), (std::vector<std::string> { "video", "audio" })) << "the rated figure decides";
    EXPECT_EQ(cell(*shown, 0)->detailTextLabel()->text(), "0s");
}

struct IconCase {
    const char* use;
    const char* image;
    platform::FlatColorName colour;
    platform::FlatShade shade;
};

class RuntimeIcons : public RuntimePage, public testing::WithParamInterface<IconCase> { };

TEST_P(RuntimeIcons, EachUseShowsItsIconTintedInItsColour)
{
    std::vector<int> hours(8, 0);
    auto& uses = BatteryDataManager::runtimeUseKeys();
    // Rates only the case's own use, at 10 hours, so the page shows exactly one row.
    hours[size_t(std::find(uses.begin(), uses.end(), GetParam().use) - uses.begin())] = 10;
    rateModel(hours);
    auto shown = showPage();
    ASSERT_EQ(titles(*shown), (std::vector<std::string> { GetParam().use }));
    auto row = cell(*shown, 0);
    ASSERT_TRUE(row && row->imageView()->image());
    EXPECT_EQ(row->imageView()->image()->name(), GetParam().image);
    EXPECT_EQ(row->imageView()->image()->renderingMode(), UIImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(row->imageView()->tintColor(), platform::flatColor(GetParam().colour, GetParam().shade));
    EXPECT_EQ(row->imageView()->tintAdjustmentMode(), UIViewTintAdjustmentMode::Normal);
}

using platform::FlatColorName;
using platform::FlatShade;
INSTANTIATE_TEST_SUITE_P(Uses, RuntimeIcons,
    testing::Values(IconCase { "gsmTalkTime", "ion-ios-telephone", FlatColorName::Brown, FlatShade::Light },
        IconCase { "umtsTalkTime", "ion-ios-telephone", FlatColorName::Sand, FlatShade::Dark },
        // The browsing rows show the bundle's pictures.
        IconCase { "umtsBrowsing", "3gBrowsing.png", FlatColorName::Blue, FlatShade::Light },
        IconCase { "lteBrowsing", "4gBrowsing.png", FlatColorName::Yellow, FlatShade::Dark },
        IconCase { "wifiBrowsing", "ion-wifi", FlatColorName::Grey, FlatShade::Dark },
        IconCase { "video", "ion-social-youtube", FlatColorName::Red, FlatShade::Light },
        IconCase { "audio", "ion-ios-musical-notes", FlatColorName::Orange, FlatShade::Light },
        IconCase { "standby", "ion-power", FlatColorName::Green, FlatShade::Light }),
    [](const auto& info) { return std::string(info.param.use); });

TEST_F(RuntimePage, OnlyAReusedCellWhoseDurationChangedFlashes)
{
    auto shown = showPage();
    // Cells from the first load have tag 0, since none was reused.
    for (long row = 0; row < 7; ++row)
        EXPECT_EQ(cell(*shown, row)->tag(), 0) << "a fresh cell never flashes, row " << row;
    auto before = cell(*shown, 4);
    ASSERT_TRUE(before);
    std::string title = before->textLabel()->text();

    // Nothing changed: the reused cells keep everything and show as they are.
    platform::AnimationRecorder::shared().clear();
    shown->refreshData();
    settle();
    for (long row = 0; row < 7; ++row)
        EXPECT_EQ(cell(*shown, row)->tag(), 0) << row;
    // A refresh that changes nothing starts no animation at all.
    EXPECT_TRUE(platform::AnimationRecorder::shared().records().empty());

    // Half the charge left: every duration changes and every reused cell flashes, each from a quarter
    // alpha on light grey.
    std::vector<std::pair<double, std::optional<UIColor>>> flashStarts;
    // The observer runs when an animation is recorded and captures every visible cell that is not
    // fully opaque, which shows the flash's starting state.
    platform::AnimationRecorder::shared().setObserver([&](const platform::AnimationRecord&) {
        for (auto& visible : shown->myTableView()->visibleCells()) {
            if (visible->alpha() != 1.0)
                flashStarts.emplace_back(visible->alpha(), visible->backgroundColor());
        }
    });
    // 675 is half of the sample battery's 1350 mAh, so every remaining time halves and all seven
    // cells change.
    changeRegistry("AppleRawCurrentCapacity", Value(675));
    shown->refreshData();
    settle();
    // Cleared before flashStarts goes out of scope, since the lambda captures it by reference.
    platform::AnimationRecorder::shared().setObserver(nullptr);
    ASSERT_EQ(flashStarts.size(), 7u);
    for (auto& [alpha, background] : flashStarts) {
        EXPECT_EQ(alpha, 0.25);
        EXPECT_EQ(background, UIColor::lightGrayColor());
    }
    auto after = cell(*shown, 4);
    // Row 4 was reused and flashed, yet keeps its title; the flash ends at alpha 1 on white.
    EXPECT_EQ(after->tag(), 1);
    EXPECT_EQ(after->textLabel()->text(), title);
    EXPECT_EQ(after->alpha(), 1.0);
    EXPECT_EQ(after->backgroundColor(), UIColor::whiteColor());
    auto animations = platform::AnimationRecorder::shared().records();
    ASSERT_EQ(animations.size(), 7u);
    // Every flash is the 0.5 s linear animation that PageFixture::flashes also counts.
    EXPECT_EQ(animations[0].duration, 0.5);
    EXPECT_EQ(animations[0].options, UIViewAnimationOptionCurveLinear);
}

TEST_F(RuntimePage, ACellThatMovesToAnotherUseTakesItsTitleAndIcon)
{
    // With no charge left every use lasts 0s, so a reused cell's duration never changes.
    changeRegistry("AppleRawCurrentCapacity", Value(0));
    auto shown = showPage();
    ASSERT_EQ(titles(*shown).front(), "umtsTalkTime");

    // Another model: the rows become other uses and each cell goes to whichever row needs one.
    rateModel({ 8, 0, 0, 0, 0, 8, 40, 0 });
    shown->refreshData();
    settle();
    ASSERT_EQ(titles(*shown), (std::vector<std::string> { "gsmTalkTime", "video", "audio" }));
    const char* expected[][2] = { { "TALK TIME (2G)", "ion-ios-telephone" }, { "VIDEO PLAYBACK", "ion-social-youtube" },
        { "AUDIO PLAYBACK", "ion-ios-musical-notes" } };
    for (long row = 0; row < 3; ++row) {
        auto shownCell = cell(*shown, row);
        ASSERT_TRUE(shownCell) << row;
        EXPECT_EQ(shownCell->textLabel()->text(), expected[row][0]);
        EXPECT_EQ(shownCell->detailTextLabel()->text(), "0s");
        EXPECT_EQ(shownCell->imageView()->image()->name(), expected[row][1]) << expected[row][0];
    }
    // The video row in its reused cell takes red, the video use's colour from the icon suite.
    EXPECT_EQ(cell(*shown, 1)->imageView()->tintColor(), platform::flatColor(platform::FlatColorName::Red));
}

struct InsetCase {
    const char* name;
    const char* systemVersion;
    bool advertising;
    double bottom;
};

class RuntimeInsets : public RuntimePage, public testing::WithParamInterface<InsetCase> { };

TEST_P(RuntimeInsets, KeepTheLastRowAboveTheAdvertisingStrip)
{
    setDeviceSettings(Value(platform::Dictionary { { "systemVersion", GetParam().systemVersion } }));
    // Writing adDisabled to the settings file before the page appears turns the advertising strip
    // off, giving an inset of 0.
    if (!GetParam().advertising)
        writePlist(kSettingsFilePath, Value(platform::Dictionary { { "adDisabled", true } }));
    auto shown = showPage();
    EXPECT_EQ(shown->myTableView()->contentInset(), UIEdgeInsetsMake(0, 0, GetParam().bottom, 0));
}

// With the strip, 13.3 and 11.0 give 13 and 10.3.3 gives 31; the case names become the test names.
INSTANTIATE_TEST_SUITE_P(Banner, RuntimeInsets,
    testing::Values(InsetCase { "iOS13", "13.3", true, 13 }, InsetCase { "iOS11", "11.0", true, 13 },
        InsetCase { "iOS10", "10.3.3", true, 31 }, InsetCase { "NoBanner", "13.3", false, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RuntimePage, TappingARowExplainsTheUseAndCountsForTheFollowPrompt)
{
    rateModel({ 0, 0, 0, 0, 0, 8, 40, 0 });
    auto shown = showPage();
    // Cleared after showing, so the single expected event is the tap's own.
    AnalyticsKit::clearRecordedEvents();
    long socialEvents = SocialMediaHelper::sharedInstance()->socialEvents();
    ASSERT_TRUE(shown->myTableView()->tapRowAtIndexPath({ 0, 0 }));

    auto window = UIApplication::sharedApplication().keyWindow();
    auto alert = std::dynamic_pointer_cast<UIAlertController>(window->topmostViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Video playback") << "the title as written, not upper-cased";
    EXPECT_EQ(alert->message(), NSBundle::mainBundle()->localizedStringForKey("msgvideo", ""));
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "Back");
    // Back is a Cancel action here, while the raw-data page's Back is Default.
    EXPECT_EQ(alert->actions()[0]->style(), UIAlertActionStyle::Cancel);
    EXPECT_FALSE(shown->myTableView()->indexPathForSelectedRow()) << "the row is deselected";

    auto events = AnalyticsKit::recordedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "view_item");
    EXPECT_EQ(events[0].parameters.at("item_id"), "id-ViewItem-Runtime Cell Tap");
    EXPECT_EQ(events[0].parameters.at("item_category"), "User-Interaction");
    EXPECT_EQ(SocialMediaHelper::sharedInstance()->socialEvents(), socialEvents + 1);

    EXPECT_TRUE(alert->chooseActionAtIndex(0));
    // After Back, nothing is presented over the root controller.
    EXPECT_EQ(window->topmostViewController(), window->rootViewController()) << "Back only closes it";
}

TEST_F(RuntimePage, RedrawsOnAnnouncedReadingsWhileShownThroughTheMainQueue)
{
    auto shown = showPage();
    std::string before = cell(*shown, 4)->detailTextLabel()->text();
    changeRegistry("AppleRawCurrentCapacity", Value(675));
    // The page handles the notification through the main queue, so nothing changes until settle
    // runs it.
    NSNotificationCenter::defaultCenter().postNotificationName(BatteryDataRefreshedNotification);
    EXPECT_EQ(cell(*shown, 4)->detailTextLabel()->text(), before) << "not before the main queue runs";
    settle();
    EXPECT_NE(cell(*shown, 4)->detailTextLabel()->text(), before);

    // From here on the raw-data page is shown, and the runtime page, now hidden, must not refresh.
    container()->goToPage(BatteryPageRawData, false);
    settle();
    AnalyticsKit::clearRecordedEvents();
    changeRegistry("AppleRawCurrentCapacity", Value(1350));
    NSNotificationCenter::defaultCenter().postNotificationName(BatteryDataRefreshedNotification);
    settle();
    auto events = AnalyticsKit::recordedEvents();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                  [](auto& event) {
                      // An event that names the manual refresh and carries an item_id; exactly one
                      // must be recorded.
                      return event.name == "view_item"
                          && event.parameters.at("item_name") == "Manual Battery Data Refresh"
                          && event.parameters.count("item_id");
                  }),
        1)
        << "only the raw-data page, now shown, refreshed";
}

TEST_F(RuntimePage, TheCountdownSaysWhatItCountsInTheAppsLanguage)
{
    // Copies the real German table into the simulated bundle, so the countdown reads its text in
    // German.
    std::ifstream german(TAMSIO_RESOURCES_DIR "/App/Tamsio_Ruzuz.app/de.lproj/Localizable.strings");
    std::stringstream strings;
    strings << german.rdbuf();
    writeFile(std::string(testing_support::kAppBundlePath) + "/de.lproj/Localizable.strings", strings.str());
    setDeviceSettings(Value(platform::Dictionary { { "locale", "de_DE" } }));
    auto shown = showPage();
    // showCountdown is given 18; runUntilIdle lets the view update before the checks.
    shown->showCountdown(18);
    runUntilIdle();
    EXPECT_EQ(shown->countdownView()->accessibilityLabel(), "n\u00e4chste Messung in");
    // The screen rendered as 80×40 text must show the German label with the number, and no
    // English.
    std::string screen = platform::Snapshot::renderKeyWindowForTerminal(80, 40);
    EXPECT_NE(screen.find("n\u00e4chste Messung in 18"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("next reading"), std::string::npos) << screen;
}

TEST_F(RuntimePage, AppearingDoesThePagesDuties)
{
    auto shown = showPage();
    // Appearing selects the menu's row 1 in section 0 and stores 2 under lastView.
    EXPECT_EQ(menu()->selectedIndexPath(), NSIndexPath::indexPathForRow(1, 0));
    EXPECT_EQ(defaults()->integerForKey("lastView"), 2);
    // The navigation bar takes the manager's dark ratio colour.
    EXPECT_EQ(shown->navigationController()->navigationBar()->barTintColor(), manager()->ratioColorDark());
    ASSERT_TRUE(shown->countdownView());
    EXPECT_EQ(shown->headerLabel()->text(),
        platform::uppercaseString(NSBundle::mainBundle()->localizedStringForKey("runtimeDescription", "")));
}

// A new screen size lays the page out again as the first pass did: the rows fill the new width.
TEST_F(RuntimePage, ANewScreenSizeKeepsTheRows)
{
    auto shown = showPage();
    ASSERT_EQ(shown->myTableView()->visibleCells().size(), 7u);

    // The new size reaches the app through the device-settings notification, and the test waits up
    // to 5 s for the window to take it.
    setDeviceSettings(Value(platform::Dictionary { { "screenWidth", 320 }, { "screenHeight", 568 } }));
    ASSERT_EQ(notify_post(platform::DeviceSettings::changedNotification), NOTIFY_STATUS_OK);
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return shown->view()->window()->frame() == CGRectMake(0, 0, 320, 568); }, 5.0));
    settle();
    EXPECT_EQ(shown->myTableView()->frame().width(), 320);
    EXPECT_EQ(shown->myTableView()->visibleCells().size(), 7u);
    EXPECT_NE(snapshot().find("\u23f5 VIDEO PLAYBACK"), std::string::npos) << snapshot();

    // Away and back, and the old size again: the rows stay.
    container()->goToPage(BatteryPageRawData, false);
    container()->goToPage(BatteryPageRuntime, false);
    setDeviceSettings(Value(platform::Dictionary { { "screenWidth", 375 }, { "screenHeight", 667 } }));
    ASSERT_EQ(notify_post(platform::DeviceSettings::changedNotification), NOTIFY_STATUS_OK);
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return shown->view()->window()->frame() == CGRectMake(0, 0, 375, 667); }, 5.0));
    settle();
    EXPECT_EQ(shown->myTableView()->frame().width(), 375);
    EXPECT_EQ(shown->myTableView()->visibleCells().size(), 7u);
}

TEST_F(RuntimePage, TheSnapshotShowsEachUseWithItsIconAndRemainingTime)
{
    showPage();
    std::string text = snapshot();
    // The sample battery: 1350 of 2716 mAh, so video runs 13 h × 1350 / 2716 = 6 h 27 min.
    for (const char* line : { "\u2706 TALK TIME (3G)", "\u21c5 INTERNET (3G)", "\u21c5 INTERNET (LTE)",
             "\u224b INTERNET (WI-FI)", "\u23f5 VIDEO PLAYBACK", "\u266b AUDIO PLAYBACK", "\u23fb STANDBY" })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // The match is cut from "VIDEO PLAYBACK" to the end of its line, so the time must be on the
    // same line as the title.
    auto video = text.find("VIDEO PLAYBACK");
    ASSERT_NE(video, std::string::npos);
    EXPECT_NE(text.substr(video, text.find('\n', video) - video).find("6h 27m"), std::string::npos) << text;
}

}
