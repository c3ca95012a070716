#include "ShellFixture.h"
#include "Support/DeviceProcess.h"
#include "Support/ScreenText.h"

#include <SettingsFile.h>
#include <UIKit/SnapshotJson.h>

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using testing_support::ShellFixture;

class AppScreenTests : public ShellFixture { };

TEST_F(AppScreenTests, TheFirstScreenIsTheRuntimePageWithTheRemainingTimesOfItsModel)
{
    writePlist(kSettingsFilePath, platform::Value(platform::Dictionary { { "adDisabled", true } }));
    launchWindow();
    runUntilIdle();
    ASSERT_TRUE(manager()->ratioColorDark());
    // An iPhone10,3 with 1350 of 2716 mAh: each use's rated hours × 1350 / 2716.
    std::string border = "+" + std::string(platform::Snapshot::width + 2, '=') + "+\n";
    // The countdown that has not started takes no room on the bar.
    std::string expected = "22:13" + std::string(platform::Snapshot::width - 8, ' ') + "50%\n"
        + "\u2630                       Runtime\n" + std::string(platform::Snapshot::width, '-') + "\n"
        + "HOW LONG THE PRESENT CHARGE LASTS FOR TYPICAL USES,\n"
          "MEASURED AGAINST THE BATTERY AS IT WAS NEW.\n"
          "  \u2706 TALK TIME (3G)                               10h 26m\n"
          "  \u21c5 INTERNET (3G)                                 5h 57m\n"
          "  \u21c5 INTERNET (LTE)                                5h 57m\n"
          "  \u224b INTERNET (WI-FI)                              5h 57m\n"
          "  \u23f5 VIDEO PLAYBACK                                6h 27m\n"
          "  \u266b AUDIO PLAYBACK                             1d 5h 49m\n"
          "  \u23fb STANDBY                                   4d 23h 17m\n";
    std::string shown = snapshot();
    EXPECT_TRUE(shown.starts_with(border) && shown.ends_with(border)) << shown;
    EXPECT_EQ(testing_support::screenText(shown), expected);
    // The bar's colours are the view tree's, not lines of the drawing.
    std::string json = platform::snapshotJson();
    EXPECT_NE(json.find("\"background\":\"" + manager()->ratioColorDark()->hexString() + "\",\"text\":\"#ffffff\""),
        std::string::npos)
        << json;
}

TEST_F(AppScreenTests, TheOpenMenuListsItsSectionsAndHighlightsTheShownPage)
{
    launchWindow();
    drawer()->openLeftSide(true);
    std::string text = testing_support::screenText(snapshot());
    EXPECT_NE(text.find("side menu"), std::string::npos);
    EXPECT_NE(text.find("== BATTERY =="), std::string::npos);
    // Each row with its icon's character before its title.
    EXPECT_NE(text.find("> \u25f7 RUNTIME\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  \u2630 RAW DATA\n"), std::string::npos) << text;
    EXPECT_LT(text.find("ABOUT"), text.find("HOW LONG THE PRESENT CHARGE LASTS"))
        << "the menu comes before the page behind it";
}

using testing_support::Errors;

// The real app on a device laid out by init, driven by scripts.
using AppScriptedRun = testing_support::DeviceProcessTest;

std::string navigationLine(const std::string& snapshot)
{
    auto start = snapshot.rfind("\u2630 ");
    return start == std::string::npos ? std::string() : snapshot.substr(start, snapshot.find('\n', start) - start);
}

TEST_F(AppScriptedRun, ChoosingRawDataShowsItAndTheNextStartOpensOnItAgain)
{
    auto first = run({ "app" }, "snapshot\nmenu\nchoose RawData\nsnapshot\n", {}, Errors::InOutput);
    ASSERT_EQ(first.status, 0) << first.out;
    auto firstScreen = first.out.find("| \u2630 ");
    ASSERT_NE(firstScreen, std::string::npos) << first.out;
    EXPECT_NE(first.out.substr(firstScreen, 80).find("Runtime"), std::string::npos) << first.out;
    EXPECT_NE(navigationLine(first.out).find("Raw Data"), std::string::npos) << first.out;

    auto second = run({ "app" }, "snapshot\n", {}, Errors::InOutput);
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_NE(navigationLine(second.out).find("Raw Data"), std::string::npos) << second.out;
}

// Today's number of merged readings in the device's history file, or -1.
int todaysHistoryCount()
{
    auto history = platform::readDictionary("/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.history.plist");
    if (!history || history->count() != 1)
        return -1;
    return history->dictionary()->begin()->second["count"].intValue();
}

TEST_F(AppScriptedRun, TheAppTakesNoReadingsWhileInTheBackground)
{
    // 65 s in the background would hold three readings if the timer ran there.
    auto result = run({ "app" }, "background\nwait 65\nquit\n", {}, Errors::InOutput);
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(todaysHistoryCount(), 1) << "only the launch's reading is merged";
}

}
