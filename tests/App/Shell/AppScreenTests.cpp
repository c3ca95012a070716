/*
 * Drives the shell in two ways. In-process through ShellFixture, it launches the window and draws
 * a text snapshot; as a separate app process through DeviceProcessTest, it feeds a script of
 * commands and reads what the app prints. The in-process tests compare the Runtime page's text and
 * the open side menu. The scripted tests check that the chosen page survives a restart and that no
 * readings are taken in the background. They also use the view trees printed by snapshot --json to
 * check each page's navigation bar and colours and the advertising strip's frames for each device
 * class, with findView and frameOf doing the searching and frame extraction.
 */
#include "ShellFixture.h"
#include "Support/DeviceProcess.h"
#include "Support/ScreenText.h"

#include <SettingsFile.h>

#include <Base/Json.h>
#include <Screen/SnapshotJson.h>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using testing_support::ShellFixture;

class AppScreenTests : public ShellFixture { };

TEST_F(AppScreenTests, TheFirstScreenIsTheRuntimePageWithTheRemainingTimesOfItsModel)
{
    // Advertising is switched off so that no strip or close button enters the drawing compared
    // below.
    writePlist(kSettingsFilePath, platform::Value(platform::Dictionary { { "adDisabled", true } }));
    launchWindow();
    runUntilIdle();
    // The colour must exist, because its hex string is looked up in the JSON at the end.
    ASSERT_TRUE(manager()->ratioColorDark());
    // An iPhone10,3 with 1350 of 2716 mAh: each use's rated hours × 1350 / 2716.
    std::string border = "+" + std::string(platform::Snapshot::width + 2, '=') + "+\n";
    // The countdown that has not started takes no room on the bar.
    std::string expected = "22:13" + std::string(platform::Snapshot::width - 14, ' ') + "50% \u25b0\u25b0\u25b0\u25b1\u25b1\n"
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
    // The border's row of '=' is the snapshot width plus one column each side. The status line
    // fills exactly the width: 5 columns for the time, width − 14 spaces, 4 for "50% " and 5 bar
    // segments.
    EXPECT_TRUE(shown.starts_with(border) && shown.ends_with(border)) << shown;
    // Passed through screenText, the page's lines must match expected in full, character for
    // character.
    EXPECT_EQ(testing_support::screenText(shown), expected);
    // The bar's colours are the view tree's, not lines of the drawing.
    std::string json = platform::snapshotJson();
    // Looks for the bar's background as the ratio colour followed by white text, in that key
    // order.
    EXPECT_NE(json.find("\"background\":\"" + manager()->ratioColorDark()->hexString() + "\",\"text\":\"#ffffff\""),
        std::string::npos)
        << json;
}

TEST_F(AppScreenTests, TheOpenMenuListsItsSectionsAndHighlightsTheShownPage)
{
    launchWindow();
    // The snapshot taken right after opening with the animated flag already shows the menu.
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

// Returns the last navigation line in the output, from its "☰ " to the end of that line, so with
// several snapshots it gives the latest screen's line. It returns an empty string when none is
// found.
std::string navigationLine(const std::string& snapshot)
{
    auto start = snapshot.rfind("\u2630 ");
    return start == std::string::npos ? std::string() : snapshot.substr(start, snapshot.find('\n', start) - start);
}

TEST_F(AppScriptedRun, ChoosingRawDataShowsItAndTheNextStartOpensOnItAgain)
{
    // The same device is kept between the two runs, so the second start sees the choice the first
    // one made.
    auto first = run({ "app" }, "snapshot\nmenu\nchoose RawData\nsnapshot\n", {}, Errors::InOutput);
    ASSERT_EQ(first.status, 0) << first.out;
    // The "| " prefix picks the first snapshot's navigation line inside its border, and the 80
    // bytes from there hold that line's title.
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
    // Returns -1 when the file is missing or holds anything other than exactly one day's entry.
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
    // The launch's reading merges once, and a count above 1 would mean the timer ran during "wait
    // 65".
    EXPECT_EQ(todaysHistoryCount(), 1) << "only the launch's reading is merged";
}

// The views on the screen in JSON, one document a line: a script checks what the eye sees, colours
// included, on each page of the menu.
const platform::Value* findView(const platform::Value& view, const std::function<bool(const platform::Value&)>& matches)
{
    // Searches depth-first, taking a view before its subviews and the subviews in order, and
    // returns the first match. The pointer points into view and is valid only as long as view
    // lives.
    if (matches(view))
        return &view;
    // A view without a subviews array is a leaf, so the search stops there.
    if (auto* subviews = view.find("subviews"); subviews && subviews->array()) {
        for (auto& subview : *subviews->array()) {
            if (auto* found = findView(subview, matches))
                return found;
        }
    }
    return nullptr;
}

TEST_F(AppScriptedRun, SnapshotJsonGivesTheViewTreeOfEachPageWithItsColours)
{
    struct Page {
        const char* name;
        const char* title;
    };
    // name is what the choose command takes and title is what the page's navigation bar shows.
    // They differ only for Chart, whose bar reads Capacity.
    const Page pages[] = { { "Wear Level", "Wear Level" }, { "Runtime", "Runtime" }, { "Raw Data", "Raw Data" },
        { "History", "History" }, { "Chart", "Capacity" }, { "External Batteries", "External Batteries" },
        { "Help", "Help" }, { "About", "About" } };
    std::string script;
    for (auto& page : pages)
        script += std::string("menu\nchoose ") + page.name + "\nsnapshot --json\n";
    // Errors are not folded into the output here, so the status check can print result.err on its
    // own.
    auto result = run({ "app" }, script + "quit\n");
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<platform::Value> documents;
    std::istringstream lines(result.out);
    // Only lines starting with '{' are JSON documents and the rest of the output is skipped, so
    // one document per page is expected, in the order of pages.
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("{"))
            continue;
        auto document = platform::parseJson(line);
        ASSERT_TRUE(document) << line;
        documents.push_back(*document);
    }
    ASSERT_EQ(documents.size(), std::size(pages)) << result.out;
    for (size_t i = 0; i < documents.size(); ++i) {
        auto& window = documents[i]["window"];
        EXPECT_EQ(window["kind"].stringValue(), "UIWindow");
        EXPECT_EQ(window["frame"].count(), 4u);
        auto* bar = findView(window, [&](const platform::Value& view) {
            return view["kind"].stringValue() == "UINavigationBar" && view["text"].stringValue() == pages[i].title;
        });
        ASSERT_TRUE(bar) << pages[i].name << ": " << platform::toJson(window);
        // Each bar's background must be a colour string starting with '#'.
        EXPECT_TRUE((*bar)["colours"]["background"].stringValue().starts_with("#")) << platform::toJson(*bar);
    }
    // The raw-data page's temperature in its colour (a comfortable one is green), its bars in their hues.
    auto& rawData = documents[2]["window"];
    auto* temperature = findView(rawData, [](const platform::Value& view) {
        return view["kind"].stringValue() == "UILabel" && view["text"].stringValue().ends_with("\u00b0C");
    });
    ASSERT_TRUE(temperature) << platform::toJson(rawData);
    EXPECT_EQ((*temperature)["colours"]["text"].stringValue(), "#34c46e") << platform::toJson(*temperature);
    auto* bar = findView(
        rawData, [](const platform::Value& view) { return view["kind"].stringValue() == "StripedProgressBar"; });
    ASSERT_TRUE(bar) << platform::toJson(rawData);
    EXPECT_EQ((*bar)["colours"]["tint"].stringValue(), "#e5d617");
    // The wear page's gradient behind it.
    auto* gradient = findView(
        documents[0]["window"], [](const platform::Value& view) { return view["colours"]["gradient"].count() >= 2; });
    EXPECT_TRUE(gradient) << platform::toJson(documents[0]["window"]);
}

// Returns an empty vector when view is null, so a missing view compares unequal to its expected
// frame instead of being dereferenced.
std::vector<double> frameOf(const platform::Value* view)
{
    std::vector<double> frame;
    if (view) {
        for (size_t i = 0; i < (*view)["frame"].count(); ++i)
            frame.push_back((*view)["frame"][i].doubleValue());
    }
    return frame;
}

// Each frame is x, y, width and height in points, as in the JSON's frame array. strip is the
// AdManager view, banner the AdBannerView, and closeButton the UIButton with the CloseAdIcon
// image.
struct StripCase {
    const char* name;
    const char* idiom;
    int width;
    int height;
    std::vector<double> strip;
    std::vector<double> banner;
    std::vector<double> closeButton;
};

// Combines the scripted-run fixture with a StripCase parameter, so each device class runs the same
// test.
class AdvertisingFrames : public AppScriptedRun, public testing::WithParamInterface<StripCase> { };

// The strip lies along the screen's bottom, the banner centred in it, and the close-ad button where the
// device class puts it: on a 667 pt phone its bottom 45 pt above the screen's and its left edge 155 pt
// right of the banner's centre; on a 1024 pt tablet 80 pt above and 354 pt right. The help screen
// raises both by its toolbar's height.
TEST_P(AdvertisingFrames, TheStripBannerAndCloseButtonLieWhereTheirConstraintsPlaceThem)
{
    const auto& expected = GetParam();
    // A separate "device set" run sets the idiom and screen size before the app starts, and a
    // non-zero status stops the test.
    ASSERT_EQ(run({ "device", "set", std::string("idiom=") + expected.idiom,
                      "screenWidth=" + std::to_string(expected.width), "screenHeight=" + std::to_string(expected.height) })
                  .status,
        0);
    // The first snapshot shows the starting page and the second shows the Help page.
    std::string text = run({ "app" }, "snapshot --json\nmenu\nchoose Help\nsnapshot --json\n", {}, Errors::InOutput).out;
    std::vector<platform::Value> documents;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("{"))
            documents.push_back(platform::parseJson(line).value_or(platform::Value()));
    }
    ASSERT_EQ(documents.size(), 2u) << text;
    // raised 0 checks the first document and 44 checks the Help document, whose toolbar lifts
    // every frame by 44 pt, so phone667's strip y of 617 becomes 573.
    for (double raised : { 0, 44 }) {
        auto& window = documents[raised > 0 ? 1 : 0]["window"];
        auto kind = [&](const char* name) {
            return findView(window, [&](const platform::Value& view) { return view["kind"].stringValue() == name; });
        };
        // frame is taken by value, so the expected case stays intact, and the comma operator
        // returns the copy with y lowered.
        auto up = [&](std::vector<double> frame) { return frame[1] -= raised, frame; };
        EXPECT_EQ(frameOf(kind("AdManager")), up(expected.strip)) << platform::toJson(window);
        EXPECT_EQ(frameOf(kind("AdBannerView")), up(expected.banner)) << platform::toJson(window);
        auto* close = findView(window, [](const platform::Value& view) {
            return view["kind"].stringValue() == "UIButton" && view["image"].stringValue().starts_with("CloseAdIcon");
        });
        EXPECT_EQ(frameOf(close), up(expected.closeButton)) << platform::toJson(window);
    }
}

// Worked through for phone667: strip y is 667 − 50 = 617, banner x is (375 − 320) / 2 = 27.5, and
// close x is 27.5 + 160 + 155 = 342.5 with its bottom at 597 + 25 = 622 = 667 − 45. On the 568 pt
// phone the close button sits at 320 − 25 = 295 with its bottom on the strip's top at 518. Each
// case's test is named by its name field.
INSTANTIATE_TEST_SUITE_P(DeviceClasses, AdvertisingFrames,
    testing::Values(StripCase { "phone667", "phone", 375, 667, { 0, 617, 375, 50 }, { 27.5, 617, 320, 50 },
                        { 342.5, 597, 25, 25 } },
        StripCase { "phone568", "phone", 320, 568, { 0, 518, 320, 50 }, { 0, 518, 320, 50 }, { 295, 493, 25, 25 } },
        StripCase { "pad1024", "pad", 768, 1024, { 0, 934, 768, 90 }, { 20, 934, 728, 90 }, { 738, 919, 25, 25 } },
        StripCase {
            "pad1366", "pad", 1024, 1366, { 0, 1276, 1024, 90 }, { 148, 1276, 728, 90 }, { 866, 1251, 35, 35 } }),
    [](const testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

}
